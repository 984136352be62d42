// What several scene builders share: sounds a scene can do without, and the match's night air.
#pragma once
#include <memory>
#include <string>

namespace aranea::audio { class AudioClip; }

namespace aranea::scenes {

// The clip, or null when it cannot be read (the loader has said why; the scene stays silent there).
std::shared_ptr<audio::AudioClip> optional_clip(const std::string& path);
// Resets the render settings to the fog both match scenes play in.
void set_match_air();

}  // namespace aranea::scenes
