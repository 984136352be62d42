// Audio clips: decoded 16-bit PCM sound (from WAV or OGG bytes) with its length in seconds, or
// a long OGG file that the mixer streams from the package (only its header is read at load).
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
    // are read-only, so loads share them); an OGG of kStreamSeconds or more is not decoded but
    // streamed when played. Failures are logged.
    static core::Result<std::shared_ptr<AudioClip>> load(std::string_view package_relative);
    // The open mixer's rate and channels (0: none): clips decoded from then on are converted
    // to it, so playing a clip never resamples it in a frame.
    static void set_mixer_format(int frequency, int channels);
    // A clip made from interleaved samples (generated sound, tests).
    static std::shared_ptr<AudioClip> from_samples(std::vector<int16_t> interleaved, int channels,
                                                   int frequency, std::string name);

    // A streamed clip of an OGG file: its format and length from the stream's first and last
    // pages, without decoding it; a failure says why.
    static core::Result<std::shared_ptr<AudioClip>> open_stream(std::string path, std::string name);
    static constexpr float kStreamSeconds = 10.0f;

    const std::string& name() const { return name_; }
    // Seconds of sound: frames / frequency.
    float length() const { return frequency_ > 0 ? float(double(frames()) / frequency_) : 0.0f; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    int64_t frames() const { return streamed() ? stream_frames_ : channels_ > 0 ? int64_t(samples_.size()) / channels_ : 0; }
    // Played from the file through the mixer's music channel; samples() is then empty.
    bool streamed() const { return !stream_path_.empty(); }
    // The file a streamed clip plays from (opened through SDL's file layer).
    const std::string& stream_path() const { return stream_path_; }
    // Interleaved signed 16-bit samples.
    const std::vector<int16_t>& samples() const { return samples_; }
    // Unique per clip for the life of the process (the mixer caches converted data by it).
    uint64_t id() const { return id_; }

private:
    AudioClip() = default;
    std::string name_;
    std::vector<int16_t> samples_;
    std::string stream_path_;
    int64_t stream_frames_ = 0;
    int channels_ = 1;
    int frequency_ = 0;
    uint64_t id_ = 0;
};

}  // namespace aranea::audio
