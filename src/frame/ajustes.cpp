/*
 * Moves the player's settings between the preference store and the running systems. load repairs
 * each number it reads, save writes the fields as they stand, and neither touches the systems,
 * which is left to apply.
 */
#include "frame/ajustes.h"

#include <algorithm>
#include <cmath>

#include "models/round_look.h"
#include "platform/audio/audio_system.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/render/render_settings.h"

namespace aranea::frame {

namespace {
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
}  // namespace

Ajustes Ajustes::load() {
    const core::Preferences& p = core::Preferences::current();
    Ajustes a;
    a.music = unit(p.get_float(key_music, 1));
    a.effects = unit(p.get_float(key_effects, 1));
    const float s = p.get_float(key_sensitivity, 1);
    // A stored 0 becomes 0.25, so it cannot freeze the look input that look() scales by this.
    a.sensitivity = std::isfinite(s) ? std::clamp(s, min_sensitivity, max_sensitivity) : 1.0f;
    a.invert_look = p.get_int(key_invert, 0) != 0;
    a.left_handed = p.get_int(key_left_handed, 0) != 0;
    a.quality = std::clamp(p.get_int(key_quality, 2), 0, 2);
    a.arachnophobia = p.get_int(key_arachnophobia, 0) != 0;
    return a;
}

void Ajustes::save() const {
    core::Preferences& p = core::Preferences::current();
    p.set_float(key_music, music);
    p.set_float(key_effects, effects);
    p.set_float(key_sensitivity, sensitivity);
    p.set_int(key_invert, invert_look ? 1 : 0);
    p.set_int(key_left_handed, left_handed ? 1 : 0);
    p.set_int(key_quality, quality);
    p.set_int(key_arachnophobia, arachnophobia ? 1 : 0);
}

void Ajustes::apply(core::World& world) const {
    if (auto* audio = world.system<audio::AudioSystem>()) {
        audio->set_music_volume(music);
        audio->set_effects_volume(effects);
    }
    // Clamped again because quality is a public field that need not come from load, and the cast
    // would accept any int.
    render::RenderSettings::set_quality(render::GraphicsQuality(std::clamp(quality, 0, 2)));
    if (auto* in = world.system<input::InputSystem>()) in->controls().set_mirrored(left_handed);
    models::set_arachnophobia(arachnophobia);
}

}  // namespace aranea::frame
