// A sound source on an object: a clip with volume and loop, played, stopped and asked whether
// it is playing. Play time follows the world's unscaled clock, so "is playing" holds for the
// clip's length in game frames whether the frames run in real time or faster (headless).
#pragma once
#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace aranea::audio {

class AudioSource : public core::ComponentOf<AudioSource> {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& o);  // copies the settings, never a playback in progress

    // Replaces the clip; a source playing another clip stops.
    void set_clip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // Loudness 0..1 (clamped).
    void set_volume(float v);
    float volume() const { return volume_; }
    // Music follows the music volume; every other source the effects volume.
    void set_music(bool on) { music_ = on; }
    bool music() const { return music_; }
    // A looping source plays until stopped.
    void set_loop(bool on) { loop_ = on; }
    bool loop() const { return loop_; }
    // Plays the clip each time the source becomes enabled and active.
    void set_play_on_enable(bool on) { play_on_enable_ = on; }
    bool play_on_enable() const { return play_on_enable_; }
    // 0: heard everywhere at full volume; 1: fades with distance from the listener.
    void set_spatial_blend(float b);
    float spatial_blend() const { return spatial_blend_; }
    // World units beyond which a spatial source is silent.
    void set_max_distance(float d) { max_distance_ = d > 0.1f ? d : 0.1f; }
    float max_distance() const { return max_distance_; }

    // Starts the clip from its beginning, also when it is already playing. No clip: nothing.
    void play();
    // Ends the playback at once.
    void stop();
    // True from play() for the clip's length (for ever when looping) until stop().
    bool is_playing() const;
    // Seconds into the clip (wrapped when looping); 0 when not playing.
    float time() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    double now() const;
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    bool music_ = false;
    bool loop_ = false;
    bool play_on_enable_ = false;
    float spatial_blend_ = 0.0f;
    float max_distance_ = 40.0f;
    // Run-time state.
    bool playing_ = false;
    double started_at_ = 0;  // world unscaled clock, s
};

}  // namespace aranea::audio
