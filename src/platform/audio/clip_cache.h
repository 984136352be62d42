// Decoded packaged sounds kept in the data directory: a later start reads their samples back
// instead of decoding the file again. Entries are keyed by the packaged bytes and the mixer
// format they were converted to, so a changed sound or mixer never reads an old entry.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aranea::audio {

class ClipCache {
public:
    // Shorter sounds decode about as fast as their samples read back; they are not kept.
    static constexpr int64_t min_samples = 32768;
    // Interleaved 16-bit samples with their format.
    struct Pcm {
        std::vector<int16_t> samples;
        int channels = 0, frequency = 0;
    };
    // Entries in dir; empty: the data directory's "clipcache" when a program chose one, else
    // no cache at all (find misses, store does nothing).
    explicit ClipCache(std::string dir = {});
    // Whether decoded sound of this many samples is worth keeping.
    static bool worth_keeping(size_t samples) { return int64_t(samples) >= min_samples; }
    // The samples kept for these packaged bytes converted for the mixer format (0 x 0: none
    // open); nullopt when none are kept or the entry is short or damaged (store then writes anew).
    std::optional<Pcm> find(std::string_view packaged, int mixer_frequency, int mixer_channels) const;
    // Keeps the interleaved samples; a failure is logged and costs only the next decode.
    void store(std::string_view packaged, int mixer_frequency, int mixer_channels,
               const std::vector<int16_t>& samples, int channels, int frequency) const;
    const std::string& dir() const { return dir_; }

private:
    std::string path_for(uint64_t key, size_t packaged_size, int mixer_frequency, int mixer_channels) const;
    std::string dir_;
};

}  // namespace aranea::audio
