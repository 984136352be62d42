// The mixer: starts, stops and mixes the sources' clips on the sound device (SDL_mixer), or
// tracks them silently when no device is wanted or none opens.
#pragma once
#include <memory>
#include <glm/glm.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/core/system.h"

namespace aranea::audio {

class AudioSource;

enum class AudioBackend {
    none,    // no mixer at all: sources still report their timing
    dummy,   // the mixer runs on SDL's silent "dummy" device (headless runs, tests)
    device,  // the real sound device
};

struct AudioOptions {
    AudioBackend backend = AudioBackend::device;
    int frequency = 44100;  // Hz, mixer output
    int channels = 32;      // clips that may sound at the same time
};

class AudioSystem : public core::System {
public:
    explicit AudioSystem(AudioOptions options = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // What actually runs: a failed device open falls back to none (logged).
    AudioBackend backend() const;
    // Overall loudness 0..1.
    void set_master_volume(float v);
    float master_volume() const;
    // Loudness 0..1 of music sources and of every other sound, on top of the master volume.
    void set_music_volume(float v);
    float music_volume() const;
    void set_effects_volume(float v);
    float effects_volume() const;
    // A one-shot of the clip heard from a world position; it ends by itself.
    void play_clip_at(std::shared_ptr<AudioClip> clip, const glm::vec3& position, float volume = 1.0f);
    // One-shots still inside their clip's length.
    int one_shots_playing() const;
    // The mixer channel of this source is sounding now (false with no mixer).
    bool mixer_playing(const AudioSource& source) const;
    // Mixer channels sounding now (0 without a mixer).
    int mixer_channels_playing() const;
    // Pauses or resumes every channel (application pause).
    void set_paused(bool paused);

    // Used by AudioSource.
    void source_started(AudioSource& source);
    void source_stopped(AudioSource& source);

    void begin_frame(core::World& world) override;
    void frame(core::World& world) override;
    void object_destroyed(core::Object& object) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::audio
