#include <memory>

#include "match/autoplay/autoplay.h"
#include "frontend/aspect/aspect_ratio.h"
#include "match/nueva_arana1.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "scenes/scene_common.h"
#include "scenes/local/local_parts.h"
#include "scenes/scene_builders.h"
#include "scenes/scenes.h"

namespace aranea::scenes {
void build_local(core::SceneBuild& b, const SceneOptions& options) {
    build_frame_objects(b);
    core::World& w = b.world();
    set_match_air();

    core::Object* nueva = w.create("nueva_arana");
    nueva->add<audio::AudioSource>();
    auto* d = nueva->add<match::NuevaArana1>();
    d->gameOverganado = optional_clip("sound/win.wav");
    d->gameOverperdido = optional_clip("sound/loss.wav");
    if (auto table = core::Package::read("tables/local.csv")) d->csvFile = *table;
    else core::log_warning("Local scene", "no level table tables/local.csv; the zones stay empty");

    local::Zones zones = local::build_zones(w, nueva);
    d->Campo1 = zones.campo1;
    d->Campo2 = zones.campo2;
    d->puerta11 = zones.puerta11;
    d->puerta21 = zones.puerta21;

    local::Props props = local::build_props(w, nueva);
    local::give_props(*d, props);
    d->Relampago_ = props.relampago;

    local::Actors actors = local::build_actors(w, nueva, d->csvFile);
    d->player = actors.player;
    for (core::Object* s : actors.spiders) d->aranas.push_back(s);
    // The soldier's map marker, the sky with its bolts and the rain go where he goes.
    for (auto& o : w.objects())
        if (o->scene() == b.scene_id())
            if (auto* f = o->get<local::Seguir>(); f && !f->target) f->target = actors.player;

    local::build_ui(w, *d);
    // The soldier's view keeps 16:9 with bars, like the match screen over it.
    if (auto* eye = actors.player->get_in_children<render::Camera>()) eye->object().add<frontend::AspectRatio>();

    // The soldier waits inactive for the match, so every object's camera is looked at.
    local::keep_markers_to_map(w, props.camaramap);

    if (options.autoplay) nueva->add<match::Autoplay>();

    local::build_nav_in_background(b, std::move(zones.nav), "Local scene");
}

}  // namespace aranea::scenes
