#include <memory>

#include "frontend/aspect/aspect_ratio.h"
#include "match/autoplay/autoplay.h"
#include "match/camara_mirar.h"
#include "match/nueva_arana.h"
#include "match/relampago1.h"
#include "multiplayer/changemaster.h"
#include "multiplayer/chat.h"
#include "multiplayer/puesto_salida.h"
#include "multiplayer/sesion_red.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "scenes/scene_common.h"
#include "scenes/juego/juego_parts.h"
#include "scenes/local/local_parts.h"
#include "scenes/scene_builders.h"
#include "scenes/scenes.h"
#include "soldier/car_controler_single.h"
#include "soldier/soldier_prefab_red.h"
#include "spiders/ai_spider1.h"
#include "spiders/spider_prefab_red.h"

namespace aranea::scenes {
namespace {

// The "Juego" table by name; until it ships, the single-player table serves zones 1 and 2.
std::string juego_table() {
    // Gives the table's text, not its path. With neither table present the result is an empty
    // string, and the warning has already been logged.
    if (auto t = core::Package::read("tables/juego.csv")) return *t;
    core::log_warning("Juego scene", "no level table tables/juego.csv; zones 1 and 2 read tables/local.csv");
    if (auto t = core::Package::read("tables/local.csv")) return *t;
    return {};
}

// Gives 1 to 6 for a spider template and 0 for any other name, so the result also serves as the
// test for "is a spider".
int spider_index(const std::string& template_name) {
    for (int i = 1; i <= 6; ++i)
        if (template_name == multiplayer::plantilla_arana(i)) return i;
    return 0;
}

}  // namespace

void build_juego(core::SceneBuild& b, const SceneOptions& options) {
    build_frame_objects(b);
    core::World& w = b.world();
    set_match_air();

    // The lobby camera until the own soldier exists.
    core::Object* cam = w.create("micamara");
    cam->transform().set_position({0, 30, 120});
    auto* camera = cam->add<render::Camera>();
    camera->background = render::Color{0.02f, 0.02f, 0.04f, 1};

    core::Object* nueva = w.create("nueva_arana");
    nueva->add<audio::AudioSource>();
    auto* sesion = nueva->add<multiplayer::SesionRed>();
    auto* d = nueva->add<match::Nueva_Arana>();
    d->sesion = sesion;
    d->micamara = cam;
    d->gameOverganado = optional_clip("sound/win.wav");
    d->gameOverperdido = optional_clip("sound/loss.wav");
    d->csvFile = juego_table();

    // The watch view's camera, woken when a player out of the match watches a teammate.
    core::Object* mirar = w.create("camara_mirar");
    mirar->set_tag("MainCamera");
    auto* mcam = mirar->add<render::Camera>();
    mcam->near_clip = 0.05f;
    mcam->far_clip = 400;
    mcam->field_of_view = 60;
    mcam->background = render::Color{0.03f, 0.04f, 0.07f, 1};
    mirar->add<audio::AudioListener>();
    mirar->add<match::CamaraMirar>();
    mirar->set_active(false);
    d->camara_mirar = mirar;

    core::Object* cm = w.create("changemaster");
    auto* cmaster = cm->add<multiplayer::changemaster>();
    cmaster->sala = sesion;
    d->ping_de = [cref = core::Ref<multiplayer::changemaster>(cmaster)](int actor) {
        auto* c = cref.get();
        const multiplayer::PlayerPing* r = c ? c->record_of(actor) : nullptr;
        return r && !r->_pings.empty() ? r->_pings.back() : -1;
    };
    core::Object* chat_obj = w.create("Chat");
    auto* chat = chat_obj->add<multiplayer::Chat>();
    chat->sala = sesion;

    juego::Zonas zonas = juego::build_zonas(w, nueva);
    for (int z = 0; z < 5; ++z) {
        d->Campo[z] = zonas.campo[z];
        d->puerta1[z] = zonas.puerta1[z];
        d->puerta2[z] = zonas.puerta2[z];
    }

    local::Props props = local::build_props(w, nueva);
    local::give_props(*d, props);
    // The multiplayer storm takes the single-player storm's place with its settings.
    if (props.relampago)
        if (auto* r = props.relampago->get<match::Relampago>()) {
            auto* r1 = props.relampago->add<match::relampago1>();
            r1->ajustes_de(*r);
            r1->sala = sesion;
            w.destroy(r);
            d->Relampago_ = props.relampago;
        }

    core::Ref<core::Object> director_ref(nueva);
    auto* director = d;
    d->fabricar = [&w, director_ref, sesion, director](const net::NetObject& o, bool own) -> core::Object* {
        core::Object* dobj = director_ref.get();
        if (!dobj) return nullptr;
        if (int i = spider_index(o.template_name)) {
            spiders::Spider1Setup s{i, dobj, sesion, o.view};
            core::Object* made = spiders::build_spider1(w, s);
            if (made) made->transform().set_rotation(o.rotation);
            return made;
        }
        if (o.template_name != "Jugador1" && o.template_name != "Jugador2" && o.template_name != "Jugador3")
            return nullptr;
        soldier::JugadorSetup s{o.template_name, own, dobj, sesion, o.view, director->juego};
        core::Object* made = soldier::build_jugador(w, s);
        if (!made) return nullptr;
        // Made after the scene was built: its cameras must skip the map's markers too.
        local::keep_markers_to_map(*made, director->camaramap.get());
        made->transform().set_position(o.position);
        made->transform().set_rotation(o.rotation);
        if (own) {
            // The soldier's view keeps 16:9 with bars, like the match screen over it.
            if (auto* eye = made->get_in_children<render::Camera>()) {
                eye->object().add<frontend::AspectRatio>();
                // The watch view keeps the same fitted picture.
                if (core::Object* m = director->camara_mirar.get())
                    if (auto* cm = m->get<match::CamaraMirar>()) cm->vista_de = &eye->object();
            }
            auto* c = made->get<soldier::CarControlerSingle>();
            director->on_bite = [ref = core::Ref<soldier::CarControlerSingle>(c)](float dmg) {
                if (auto* cc = ref.get()) cc->heridasSi(dmg);
            };
            // The map marker, the sky with its bolts and the rain go where this soldier goes.
            for (auto* f : w.find_components<local::Seguir>())
                if (!f->target) f->target = made;
        }
        return made;
    };
    d->area_reader = [](const core::Object& o) {
        if (auto* c = o.get<soldier::CarControlerSingle>()) return c->El_donde();
        if (auto* s = o.get<spiders::AiSpider1>()) return s->El_donde();
        return 1;
    };
    d->area_writer = [](core::Object& o, int area) {
        if (auto* c = o.get<soldier::CarControlerSingle>()) c->A_dentrofuera(area);
    };
    d->spider_mover = [](core::Object& o, int area) {
        auto* s = o.get<spiders::AiSpider1>();
        if (!s || s->El_donde() == area) return;
        if (area == 2) s->mover_dentro();
        else s->mover_fuera();
    };

    juego::build_ui(w, *d, *chat);
    local::keep_markers_to_map(w, props.camaramap);

    if (options.autoplay) {
        // A bot without a registered player plays under a name of its own.
        auto& prefs = core::Preferences::current();
        if (prefs.get_string("NickName", "").empty())
            prefs.set_string("NickName", "Bot" + std::to_string(w.random().range(100, 1000)));
        nueva->add<match::Autoplay>();
    }

    local::build_nav_in_background(b, std::move(zonas.nav), "Juego scene");
}

}  // namespace aranea::scenes
