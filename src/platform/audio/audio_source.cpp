/*
 * Keeps a source's settings and works out its playback state from the world clock alone, so the
 * answers are the same with or without a mixer. Starting and stopping are reported to the
 * AudioSystem, which makes the sound and in turn asks the source whether it is still playing.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/core/world.h"

namespace aranea::audio {

AudioSource::AudioSource(const AudioSource& o)
    : ComponentOf<AudioSource>(o),
      clip_(o.clip_),
      volume_(o.volume_),
      music_(o.music_),
      loop_(o.loop_),
      play_on_enable_(o.play_on_enable_),
      spatial_blend_(o.spatial_blend_),
      max_distance_(o.max_distance_) {}

double AudioSource::now() const { return world().time().real_time(); }

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    // Stopped while the old clip is still set, so its voice is gone before the new clip arrives.
    if (playing_) stop();
    clip_ = std::move(clip);
}

void AudioSource::set_volume(float v) { volume_ = std::clamp(v, 0.0f, 1.0f); }

void AudioSource::set_spatial_blend(float b) { spatial_blend_ = std::clamp(b, 0.0f, 1.0f); }

void AudioSource::play() {
    if (!clip_ || clip_->frames() == 0) return;
    // Set before the system is told, because its voices judge their end by is_playing().
    playing_ = true;
    started_at_ = now();
    if (auto* sys = world().system<AudioSystem>()) sys->source_started(*this);
}

void AudioSource::stop() {
    if (!playing_) return;
    playing_ = false;
    if (auto* sys = world().system<AudioSystem>()) sys->source_stopped(*this);
}

bool AudioSource::is_playing() const {
    if (!playing_ || !clip_) return false;
    return loop_ || now() - started_at_ < double(clip_->length());
}

float AudioSource::time() const {
    if (!is_playing()) return 0.0f;
    double t = now() - started_at_;
    const double len = clip_->length();
    // Looping a 4 s clip, 9.5 s after the start gives 1.5.
    if (loop_ && len > 0) t = std::fmod(t, len);
    return float(t);
}

void AudioSource::on_enable() {
    if (play_on_enable_) play();
}

void AudioSource::on_disable() { stop(); }

void AudioSource::on_destroy() { stop(); }

}  // namespace aranea::audio
