#include "platform/audio/clip_cache.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/cache_entry.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::audio {
namespace {

constexpr uint32_t file_magic = 0x43525241;  // "ARRC"
constexpr uint32_t file_version = 1;

struct Header {
    uint32_t magic, version;
    int32_t mixer_frequency, mixer_channels, channels, frequency;
    uint64_t key, samples, digest;
};

using core::cache_digest;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Decoded sound is at most this long: a longer header is damage, not a clip.
constexpr uint64_t max_samples = uint64_t(1) << 28;

}  // namespace

ClipCache::ClipCache(std::string dir) : dir_(std::move(dir)) {
    if (dir_.empty() && core::DataDir::chosen()) dir_ = core::DataDir::path() + "/clipcache";
}

std::string ClipCache::path_for(uint64_t key, size_t packaged_size, int mixer_frequency, int mixer_channels) const {
    char name[64];
    std::snprintf(name, sizeof name, "/%016llx-%zx-%dx%d.pcm", static_cast<unsigned long long>(key), packaged_size,
                  mixer_frequency, mixer_channels);
    return dir_ + name;
}

std::optional<ClipCache::Pcm> ClipCache::find(std::string_view packaged, int mixer_frequency,
                                              int mixer_channels) const {
    if (dir_.empty()) return std::nullopt;
    const uint64_t key = cache_digest(packaged.data(), packaged.size());
    File f(std::fopen(path_for(key, packaged.size(), mixer_frequency, mixer_channels).c_str(), "rb"));
    if (!f) return std::nullopt;
    Header hd{};
    if (std::fread(&hd, sizeof hd, 1, f.get()) != 1) return std::nullopt;
    if (hd.magic != file_magic || hd.version != file_version || hd.mixer_frequency != mixer_frequency ||
        hd.mixer_channels != mixer_channels || hd.key != key || hd.channels < 1 || hd.frequency < 1 ||
        hd.samples == 0 || hd.samples > max_samples || hd.samples % uint64_t(hd.channels) != 0)
        return std::nullopt;
    Pcm pcm;
    pcm.samples.resize(size_t(hd.samples));
    const size_t n = pcm.samples.size() * sizeof(int16_t);
    if (std::fread(pcm.samples.data(), 1, n, f.get()) != n || std::fgetc(f.get()) != EOF) return std::nullopt;
    if (cache_digest(pcm.samples.data(), n) != hd.digest) return std::nullopt;
    pcm.channels = hd.channels;
    pcm.frequency = hd.frequency;
    return pcm;
}

void ClipCache::store(std::string_view packaged, int mixer_frequency, int mixer_channels,
                      const std::vector<int16_t>& samples, int channels, int frequency) const {
    if (dir_.empty() || samples.empty() || channels < 1 || frequency < 1 || samples.size() % size_t(channels) != 0)
        return;
    if (!core::make_directories(dir_)) {
        core::log_warning("clip cache", dir_ + ": cannot be made; sounds decode at every start");
        return;
    }
    const uint64_t key = cache_digest(packaged.data(), packaged.size());
    const std::string path = path_for(key, packaged.size(), mixer_frequency, mixer_channels);
    const size_t n = samples.size() * sizeof(int16_t);
    const Header hd{file_magic, file_version,  mixer_frequency,          mixer_channels,
                    channels,   frequency,     key,            uint64_t(samples.size()),
                    cache_digest(samples.data(), n)};
    if (!core::write_cache_entry(path, &hd, sizeof hd, samples.data(), n))
        core::log_warning("clip cache", path + ": not stored");
}

}  // namespace aranea::audio
