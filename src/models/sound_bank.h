// The game's packaged sounds by role, loaded once; a missing file gives a silent clip of a
// plausible length (logged once) so timing that reads clip lengths still works.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace aranea::audio { class AudioClip; }

namespace aranea::models {

using ClipPtr = std::shared_ptr<audio::AudioClip>;

ClipPtr sound(const std::string& package_path, float fallback_seconds);
std::vector<ClipPtr> footstep_sounds();       // 7
std::vector<ClipPtr> spider_attack_sounds();  // 13
ClipPtr shot_sound();
ClipPtr grenade_blast_sound();
ClipPtr spider_warning_sound();

}  // namespace aranea::models
