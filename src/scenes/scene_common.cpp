/*
 * Wraps two platform calls for the scene builders: a clip load that turns failure into null, and
 * the fog setup.
 */
#include "scenes/scene_common.h"

#include "platform/audio/audio_clip.h"
#include "platform/render/render_settings.h"

namespace aranea::scenes {

std::shared_ptr<audio::AudioClip> optional_clip(const std::string& path) {
    auto c = audio::AudioClip::load(path);
    return c ? c.value() : nullptr;
}

void set_match_air() {
    // Comes first, or it would wipe the fog set below.
    render::RenderSettings::reset();
    render::RenderSettings::set_fog(true);
    render::RenderSettings::set_fog_color({0.05f, 0.06f, 0.08f, 1});
    render::RenderSettings::set_fog_density(0.018f);
}

}  // namespace aranea::scenes
