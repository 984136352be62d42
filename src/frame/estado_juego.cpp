#include "frame/estado_juego.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/config.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/singleton.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/http/encoding.h"
#include "ranking/ranking_protocol.h"

namespace aranea::frame {

EstadoJuego::EstadoJuego() : ZoneRecords(core::DataDir::path()) {}

void EstadoJuego::awake() {
    core::become_instance(estadoJuego, *this);
}

void EstadoJuego::start() {
    // An instance that is not the registered one must not send the pending zone a second time.
    if (estadoJuego != this) return;
    auto& prefs = core::Preferences::current();
    if (prefs.has_key("Pendiente")) {
        int zone = prefs.get_int("Pendiente");
        // 0 means nothing is pending; a successful upload writes it.
        if (zone != 0) actualizarRanking(zone);
    }
}

void EstadoJuego::on_destroy() {
    core::release_instance(estadoJuego, *this);
}

void EstadoJuego::sonito(int sound) {
    std::shared_ptr<audio::AudioClip> clip;
    // Other numbers return before the source is touched, so whatever it plays goes on.
    if (sound == 5) clip = fondo05;
    else if (sound == 6) clip = fondo06;
    else return;
    auto* source = object().get<audio::AudioSource>();
    if (!source) return;
    source->set_clip(clip);
    source->play();
}

void EstadoJuego::resultadojuego(int score, int trophies) {
    const std::string nick = core::Preferences::current().get_string("NickName");
    // Uploads only when the base class returns true, and sends its record fields rather than this
    // match's score and trophies.
    if (ZoneRecords::resultadojuego(score, trophies, nick)) {
        Upload(nick, puntuacionMaxima, cantidadtrofeos, core::Preferences::current().get_int("Avatar"), num_scena);
    }
}

void EstadoJuego::actualizarRanking(int zone) {
    // Must run before the fields below are read, so the upload carries what this call leaves in
    // them.
    ZoneRecords::actualizarRanking(zone);
    auto& prefs = core::Preferences::current();
    Upload(prefs.get_string("NickName"), puntuacionMaxima, cantidadtrofeos, prefs.get_int("Avatar"), zone);
}

void EstadoJuego::Upload(const std::string& name, int puntos, int cofres, int avatar, int campo) {
    nickname = name;
    indexavat = avatar;
    start_sequence(upload_sequence(name, puntos, cofres, avatar, campo));
}

core::Sequence EstadoJuego::upload_sequence(std::string name, int puntos, int cofres, int avatar, int campo) {
    const std::string url = ranking::upload_url(ranking::base_address(), name, puntos, avatar, cofres, campo,
                                                core::Preferences::current().install_secret());
    auto* client = world().system<http::Client>();
    if (!client) co_return;
    ++in_flight_;
    http::RequestId id = client->get(url);
    co_await core::wait_until([client, id] { return client->is_done(id); });
    --in_flight_;
    auto taken = client->take(id);
    if (!taken) co_return;
    const http::Response& r = *taken;
    auto& prefs = core::Preferences::current();
    // An error status is not a failure as such: its body decides, like any other answer.
    // A busy service (429) did nothing: the upload stays pending like any other "not now".
    if (!r.ok || r.body == "false" || r.try_later()) {
        prefs.set_int("Pendiente", campo);
        core::EventLog::upload(campo, !r.ok ? "error" : "false");
    } else if (r.body == "true") {
        prefs.set_int("Pendiente", 0);
        core::EventLog::upload(campo, "true");
    } else {
        core::EventLog::upload(campo, "other");
    }
}

}  // namespace aranea::frame
