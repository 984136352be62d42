#include "world/pickups.h"

#include "platform/audio/audio_source.h"
#include "platform/core/event_log.h"
#include "platform/core/world.h"
#include "world/director_link.h"

namespace aranea::world {
namespace {

void play_own(core::Object& o) {
    if (auto* s = o.get<audio::AudioSource>()) s->play();
}

}  // namespace

void medicina1::awake() { posinicial = transform().position(); }

void medicina1::on_trigger_enter(core::Object& other) {
    if (!is_own_soldier(other)) return;
    play_own(object());
    // Parked before the director is called, so that a place the director gives the medkit is not
    // overwritten.
    transform().set_position(posinicial);
    core::EventLog::pickup("medkit");
    if (DirectorLink* d = find_director(nueva_arana.get())) d->nuevobotiquin();
}

void Radar1::awake() { posinicial = transform().position(); }

void Radar1::on_trigger_enter(core::Object& other) {
    if (!is_own_soldier(other)) return;
    play_own(object());
    core::EventLog::pickup("map");
    if (DirectorLink* d = find_director(nueva_arana.get())) d->tienemapa();
    transform().set_position(posinicial);
}

void FinJuego1::awake() {
    tiempo = 0;
    terminar = false;
    sw = pagado = false;
}

void FinJuego1::on_trigger_enter(core::Object& other) {
    if (sw || !is_own_soldier(other)) return;
    sw = true;
    play_own(object());
    terminar = true;
    core::EventLog::pickup("trophy");
}

void FinJuego1::update() {
    if (!terminar) return;
    tiempo += world().time().delta();
    if (tiempo > delay) {
        if (DirectorLink* d = find_director(NuevaArana.get())) {
            if (!pagado) d->Puntuacion(puntos);
            pagado = true;
            d->EndPartida();
        }
        terminar = false;
    }
}

void FinJuego1::rearmar() {
    sw = terminar = false;
    tiempo = 0;
}

}  // namespace aranea::world
