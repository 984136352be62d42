// Audio clips: decoded 16-bit PCM sound (from WAV or OGG bytes) with its length in seconds.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

namespace aranea::audio {

class AudioClip {
public:
    // Decodes WAV (any format the platform reads) or OGG bytes; a failure says why.
    static core::Result<std::shared_ptr<AudioClip>> from_bytes(std::string_view bytes, std::string name);
    // Reads a packaged file (core::Package, relative path) and decodes it, once a run (clips
    // are read-only, so loads share them); failures are logged.
    static core::Result<std::shared_ptr<AudioClip>> load(std::string_view package_relative);
    // The open mixer's rate and channels (0: none): clips decoded from then on are converted
    // to it, so playing a clip never resamples it in a frame.
    static void set_mixer_format(int frequency, int channels);
    // A clip made from interleaved samples (generated sound, tests).
    static std::shared_ptr<AudioClip> from_samples(std::vector<int16_t> interleaved, int channels,
                                                   int frequency, std::string name);

    const std::string& name() const { return name_; }
    // Seconds of sound: frames / frequency.
    float length() const { return frequency_ > 0 ? float(double(frames()) / frequency_) : 0.0f; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    int64_t frames() const { return channels_ > 0 ? int64_t(samples_.size()) / channels_ : 0; }
    // Interleaved signed 16-bit samples.
    const std::vector<int16_t>& samples() const { return samples_; }
    // Unique per clip for the life of the process (the mixer caches converted data by it).
    uint64_t id() const { return id_; }

private:
    AudioClip() = default;
    std::string name_;
    std::vector<int16_t> samples_;
    int channels_ = 1;
    int frequency_ = 0;
    uint64_t id_ = 0;
};

}  // namespace aranea::audio
