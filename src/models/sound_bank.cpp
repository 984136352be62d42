/*
 * Hands out shared audio clips from a cache keyed by package path. The functions for single roles
 * and for numbered sets all go through sound(), which returns the cached clip or else loads one
 * and stores it.
 */
#include "models/sound_bank.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "platform/audio/audio_clip.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::models {

namespace {

ClipPtr silent(const std::string& name, float seconds) {
    const int rate = 8000;
    // The max keeps at least one sample for a zero or negative length; 0.25 s at 8000 Hz gives
    // 2000 zeros.
    std::vector<int16_t> samples(size_t(std::max(1.0f, seconds * float(rate))), 0);
    return audio::AudioClip::from_samples(std::move(samples), 1, rate, name);
}

}  // namespace

ClipPtr sound(const std::string& path, float fallback_seconds) {
    static std::map<std::string, ClipPtr> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    ClipPtr clip;
    if (core::Package::exists(path)) {
        if (auto r = audio::AudioClip::load(path); r.is_ok()) clip = r.value();
    } else {
        core::log_info("sound bank", "no packaged " + path + "; using silence");
    }
    // Reached both when the file is absent and when it exists but fails to load.
    if (!clip) clip = silent(path, fallback_seconds);
    cache[path] = clip;
    return clip;
}

std::vector<ClipPtr> footstep_sounds() {
    std::vector<ClipPtr> out;
    for (int i = 0; i < 7; ++i) out.push_back(sound("sound/footstep_" + std::to_string(i) + ".wav", 0.25f));
    return out;
}

std::vector<ClipPtr> spider_attack_sounds() {
    std::vector<ClipPtr> out;
    for (int i = 0; i < 13; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "sound/spider_attack_%02d.wav", i);
        out.push_back(sound(name, 0.6f));
    }
    return out;
}

ClipPtr shot_sound() { return sound("sound/shot.wav", 0.4f); }
ClipPtr grenade_blast_sound() { return sound("sound/grenade_blast.wav", 1.5f); }
ClipPtr spider_warning_sound() { return sound("sound/warning.wav", 1.2f); }

}  // namespace aranea::models
