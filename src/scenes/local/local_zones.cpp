/*
 * Loads the two zones of the match, builds their objects and gives doors and volumes the
 * components that make them work. build_zones calls build_one per zone, which gathers walking
 * geometry and the first zone's padlocked doors in one shared Zones value. Padlocked doors go
 * through wire_padlock_door, the others get their clips and opener directly; both kinds slide by
 * clips from add_door_clips. Each zone is left inactive, so its root has to be activated before
 * play.
 */
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/scene_common.h"
#include "scenes/local/local_parts.h"

#include "scenes/zone/zone_builder.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_loader.h"
#include "world/closing_zone.h"
#include "world/inside_outside.h"
#include "world/padlock_door.h"
#include "world/puerta_falsa_open1.h"

namespace aranea::scenes::local {
namespace {

struct DoorTunables {
    static constexpr float slide_time = 0.8f;  // s a leaf takes to slide open or shut
};


// Returns the zone's root, or null after logging the reason when loading or building fails. On
// failure nothing has been added to out.
core::Object* build_one(core::World& w, const char* asset, core::Object* director, Zones& out, bool first) {
    auto model = zone::load_zone_asset(asset);
    if (!model) {
        core::log_error("Local scene", std::string("zone ") + asset + ": " + model.why());
        return nullptr;
    }
    auto built = zone::build_zone(w, model.value());
    if (!built) {
        core::log_error("Local scene", std::string("zone ") + asset + ": " + built.why());
        return nullptr;
    }
    zone::ZoneBuild& zb = built.value();
    map_view_of_zone(w, zb, model.value());
    // Added although the zone ends up inactive, so the navigation input covers both zones.
    out.nav.append(zb.nav_geometry);
    auto open_clip = optional_clip("sound/door_open.wav");
    auto close_clip = optional_clip("sound/door_close.wav");
    for (const zone::ZoneBuilding& b : model->buildings) {
        // Volumes are looked up by name; a building whose volume is not found is skipped and its
        // doors are still wired.
        if (core::Object* v = zb.find(b.inside_volume)) v->add<world::Activos_dentro1>()->NuevaArana = director;
        for (const zone::ZoneDoor& d : b.doors) {
            core::Object* door = zb.find(d.name);
            if (!door) continue;
            if (d.kind == zone::DoorKind::padlocked) {
                // Only the exact tag Candado2 selects the second kind; any other tag falls to the
                // first. The door and its closing zone have to be of the same kind, so one flag
                // picks both types.
                const bool second = d.padlock_tag == "Candado2";
                world::PadlockDoor* pd = second ? static_cast<world::PadlockDoor*>(door->add<world::Puerta22>())
                                                : static_cast<world::PadlockDoor*>(door->add<world::Puerta11>());
                core::Object* cz = zb.find(d.closing_zone);
                // A door without a closing zone gets a null here and is still wired, just with no
                // link to a zone.
                world::ClosingZone* z = !cz ? nullptr
                                        : second ? static_cast<world::ClosingZone*>(cz->add<world::Controlpuerta22>())
                                                 : static_cast<world::ClosingZone*>(cz->add<world::Controlpuerta11>());
                wire_padlock_door(*door, d, *pd, cz, z, open_clip, close_clip);
                // Only zone 1 reports its doors; those of zone 2 work but are not returned. If
                // several doors share a kind, the last one is kept.
                if (first && !second) out.puerta11 = door;
                if (first && second) out.puerta21 = door;
            } else {
                // Leafs without a padlock swing open while the soldier stands at them.
                add_door_clips(*door, d, "entrada_open", "entrada_close");
                auto* f = door->add<world::PuertaFalsaOpen1>();
                f->door = door;
                f->otrosonido2 = open_clip;
            }
        }
    }
    if (core::Object* out_v = zb.find(model->outside_volume)) out_v->add<world::Activos_fuera1>()->NuevaArana = director;
    // Switched off only after all the wiring, so that both zones can exist in the world without
    // being present at once.
    zb.root->set_active(false);
    return zb.root;
}

}  // namespace

// Open and close clips sliding the leaf into the wall on its hinge side. A sliding leaf never
// sweeps across the doorway, so it cannot shove the soldier who opened it.
void add_door_clips(core::Object& door, const zone::ZoneDoor& d, const char* open, const char* close) {
    auto* player = door.add<anim::ClipPlayer>();
    // The sign points to the hinge side: -1 for left, 1 for right.
    const float side = d.hinge_left ? -1.0f : 1.0f;
    // The leaf travels exactly one door width. With width 2 and a left hinge it goes from x = -1
    // shut to x = -3 hidden, and the close clip runs the same keys backwards.
    const glm::vec3 shut(side * d.width / 2, 0, 0);
    const glm::vec3 hidden(side * d.width * 1.5f, 0, 0);
    anim::Clip o;
    o.name = open;
    // Clamping holds the last key, so the leaf stays open or shut after the clip ends.
    o.wrap = anim::WrapMode::clamp;
    o.position(d.hinge, {{0.0f, shut}, {DoorTunables::slide_time, hidden}});
    anim::Clip c;
    c.name = close;
    c.wrap = anim::WrapMode::clamp;
    c.position(d.hinge, {{0.0f, hidden}, {DoorTunables::slide_time, shut}});
    player->add_clip(o);
    player->add_clip(c);
    auto* s = door.add<audio::AudioSource>();
    s->set_spatial_blend(1);
    s->set_max_distance(25);
}

// The padlock and chain clips: the broken part shrinks away. Scale only, so the clip reads the
// same after the part moved onto the leaf.
void add_break_clip(core::Object* part, const char* name) {
    // A door may lack a padlock or a chain; then there is nothing to animate.
    if (!part) return;
    auto* p = part->add<anim::ClipPlayer>();
    anim::Clip c;
    c.name = name;
    c.wrap = anim::WrapMode::clamp;
    // The part swells to 1.3 times its size at 0.15 s, then shrinks to nothing at 0.4 s. The clamp
    // keeps it at zero, so it does not reappear.
    c.scale("", {{0.0f, glm::vec3(1.0f)}, {0.15f, glm::vec3(1.3f)}, {0.4f, glm::vec3(0.0f)}});
    p->add_clip(c);
}

void wire_padlock_door(core::Object& door, const zone::ZoneDoor& d, world::PadlockDoor& pd,
                       core::Object* zone_object, world::ClosingZone* zone,
                       std::shared_ptr<audio::AudioClip> open_clip, std::shared_ptr<audio::AudioClip> close_clip) {
    // The same test as in build_one. The clip names chosen by it belong to the door type chosen
    // there, so the two tests must change together.
    const bool second = d.padlock_tag == "Candado2";
    add_door_clips(door, d, second ? "abrir1" : "abrirporton", second ? "cerrar1" : "cerrarporton");
    core::Transform* hinge = door.transform().find(d.hinge);
    core::Transform* pad = door.transform().find(d.padlock);
    core::Transform* chain = door.transform().find(d.chain);
    // Parts not found under the door leave their field null.
    pd.candado1 = pad ? &pad->object() : nullptr;
    pd.candado2 = chain ? &chain->object() : nullptr;
    add_break_clip(pad ? &pad->object() : nullptr, "candado3");
    add_break_clip(chain ? &chain->object() : nullptr, "cadena3");
    pd.porton = hinge ? &hinge->object() : nullptr;
    // The clips came in by value, so moving them here does not empty the caller's copies, which
    // serve the zone's next doors.
    pd.otrosonido1 = std::move(open_clip);
    pd.otrosonido2 = std::move(close_clip);
    // The link goes both ways, door to zone and zone to door, and is made only when both exist, so
    // neither side ends up half linked.
    if (zone && zone_object) {
        zone->puerta = &door;
        pd.controlPuerta = zone_object;
    }
}

// The zones are independent: if one fails, its field is null and the other is still built.
Zones build_zones(core::World& w, core::Object* director) {
    Zones z;
    z.campo1 = build_one(w, "zone1", director, z, true);
    z.campo2 = build_one(w, "zone2", director, z, false);
    return z;
}

}  // namespace aranea::scenes::local
