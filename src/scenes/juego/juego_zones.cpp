#include "platform/anim/clip_player.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "scenes/juego/juego_parts.h"
#include "scenes/local/local_parts.h"
#include "scenes/zone/zone_builder.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_loader.h"
#include "world/closing_zone.h"
#include "world/activos_red.h"
#include "world/padlock_door.h"
#include "world/puerta_falsa_open1.h"
#include "world/puerta_red.h"

namespace aranea::scenes::juego {
namespace {

constexpr float kSlideTime = 0.8f;  // s a leaf takes to slide open or shut

std::shared_ptr<audio::AudioClip> clip(const char* path) {
    auto c = audio::AudioClip::load(path);
    return c ? c.value() : nullptr;
}

// Leaves slide into the wall on their hinge side, never sweeping the doorway.
void add_door_clips(core::Object& door, const zone::ZoneDoor& d, const char* open, const char* close) {
    auto* player = door.add<anim::ClipPlayer>();
    const float side = d.hinge_left ? -1.0f : 1.0f;
    const glm::vec3 shut(side * d.width / 2, 0, 0);
    const glm::vec3 hidden(side * d.width * 1.5f, 0, 0);
    anim::Clip o;
    o.name = open;
    o.wrap = anim::WrapMode::clamp;
    o.position(d.hinge, {{0.0f, shut}, {kSlideTime, hidden}});
    anim::Clip c;
    c.name = close;
    c.wrap = anim::WrapMode::clamp;
    c.position(d.hinge, {{0.0f, hidden}, {kSlideTime, shut}});
    player->add_clip(o);
    player->add_clip(c);
    auto* s = door.add<audio::AudioSource>();
    s->set_spatial_blend(1);
    s->set_max_distance(25);
}

void add_break_clip(core::Object* part, const char* name) {
    if (!part) return;
    auto* p = part->add<anim::ClipPlayer>();
    anim::Clip c;
    c.name = name;
    c.wrap = anim::WrapMode::clamp;
    c.scale("", {{0.0f, glm::vec3(1.0f)}, {0.15f, glm::vec3(1.3f)}, {0.4f, glm::vec3(0.0f)}});
    p->add_clip(c);
}

void build_one(core::World& w, int n, core::Object* director, Zonas& out) {
    const std::string asset = "zone" + std::to_string(n);
    auto model = zone::load_zone_asset(asset);
    if (!model) {
        core::log_error("Juego scene", "zone " + asset + ": " + model.why());
        return;
    }
    auto built = zone::build_zone(w, model.value());
    if (!built) {
        core::log_error("Juego scene", "zone " + asset + ": " + built.why());
        return;
    }
    zone::ZoneBuild& zb = built.value();
    local::map_view_of_zone(w, zb, model.value());
    out.nav.append(zb.nav_geometry);
    auto open_clip = clip("sound/door_open.wav");
    auto close_clip = clip("sound/door_close.wav");
    for (const zone::ZoneBuilding& b : model->buildings) {
        if (core::Object* v = zb.find(b.inside_volume)) v->add<world::Activos_dentro>()->NuevaArana = director;
        for (const zone::ZoneDoor& d : b.doors) {
            core::Object* door = zb.find(d.name);
            if (!door) continue;
            core::Transform* ht = door->transform().find(d.hinge);
            core::Object* hinge = ht ? &ht->object() : nullptr;
            if (d.kind == zone::DoorKind::padlocked) {
                const bool second = d.padlock_tag == "Candado2";
                add_door_clips(*door, d, second ? "abrir1" : "abrirporton", second ? "cerrar1" : "cerrarporton");
                world::PadlockDoor* pd = second ? static_cast<world::PadlockDoor*>(door->add<world::Puerta2>())
                                                : static_cast<world::PadlockDoor*>(door->add<world::Puerta1>());
                core::Transform* pad = door->transform().find(d.padlock);
                core::Transform* chain = door->transform().find(d.chain);
                pd->candado1 = pad ? &pad->object() : nullptr;
                pd->candado2 = chain ? &chain->object() : nullptr;
                add_break_clip(pad ? &pad->object() : nullptr, "candado3");
                add_break_clip(chain ? &chain->object() : nullptr, "cadena3");
                pd->porton = hinge;
                pd->otrosonido1 = open_clip;
                pd->otrosonido2 = close_clip;
                if (core::Object* cz = zb.find(d.closing_zone)) {
                    world::ClosingZone* z = second ? static_cast<world::ClosingZone*>(cz->add<world::Controlpuerta2>())
                                                   : static_cast<world::ClosingZone*>(cz->add<world::Controlpuerta1>());
                    z->puerta = door;
                    pd->controlPuerta = cz;
                }
                (second ? out.puerta2 : out.puerta1)[n - 1] = door;
            } else {
                add_door_clips(*door, d, "entrada_open", "entrada_close");
                auto* f = door->add<world::PuertaFalsaOpen>();
                f->door = door;
                if (auto* s = door->get<audio::AudioSource>()) s->set_clip(open_clip);
            }
        }
    }
    if (core::Object* o = zb.find(model->outside_volume)) o->add<world::DentroFuera>()->NuevaArana = director;
    zb.root->set_active(false);
    out.campo[n - 1] = zb.root;
}

}  // namespace

Zonas build_zonas(core::World& w, core::Object* director) {
    Zonas z;
    for (int n = 1; n <= 5; ++n) build_one(w, n, director, z);
    return z;
}

}  // namespace aranea::scenes::juego
