/*
 * Builds five zones for the match scene and gathers what its caller needs from them: their roots,
 * their padlocked doors and one merged navigation geometry. build_zonas runs build_one for each
 * number, which loads the asset, builds its objects, prepares the map's picture of it, then finds
 * volumes and doors by name and attaches their components. A zone that fails to load or build is
 * logged and passed over while the others go on.
 */
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "scenes/scene_common.h"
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
    // Reached only after a successful build, so a failed zone adds nothing to the shared
    // navigation geometry.
    out.nav.append(zb.nav_geometry);
    auto open_clip = optional_clip("sound/door_open.wav");
    auto close_clip = optional_clip("sound/door_close.wav");
    for (const zone::ZoneBuilding& b : model->buildings) {
        if (core::Object* v = zb.find(b.inside_volume)) v->add<world::Activos_dentro>()->NuevaArana = director;
        for (const zone::ZoneDoor& d : b.doors) {
            core::Object* door = zb.find(d.name);
            if (!door) continue;
            if (d.kind == zone::DoorKind::padlocked) {
                // Any tag other than Candado2 counts as the first kind. There is one slot per kind
                // and zone, so a later door of the same kind replaces an earlier one: zone3's
                // Candado2 door lands in puerta2[2].
                const bool second = d.padlock_tag == "Candado2";
                world::PadlockDoor* pd = second ? static_cast<world::PadlockDoor*>(door->add<world::Puerta2>())
                                                : static_cast<world::PadlockDoor*>(door->add<world::Puerta1>());
                core::Object* cz = zb.find(d.closing_zone);
                world::ClosingZone* z = !cz ? nullptr
                                        : second ? static_cast<world::ClosingZone*>(cz->add<world::Controlpuerta2>())
                                                 : static_cast<world::ClosingZone*>(cz->add<world::Controlpuerta1>());
                local::wire_padlock_door(*door, d, *pd, cz, z, open_clip, close_clip);
                (second ? out.puerta2 : out.puerta1)[n - 1] = door;
            } else {
                local::add_door_clips(*door, d, "entrada_open", "entrada_close");
                auto* f = door->add<world::PuertaFalsaOpen>();
                f->door = door;
                if (auto* s = door->get<audio::AudioSource>()) s->set_clip(open_clip);
            }
        }
    }
    if (core::Object* o = zb.find(model->outside_volume)) o->add<world::DentroFuera>()->NuevaArana = director;
    // The zone is left inactive, and its root in campo is the handle for showing it.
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
