#include "platform/render/picture_cache.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/cache_entry.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::render {
namespace {

constexpr uint32_t file_magic = 0x58505241;  // "ARPX"
constexpr uint32_t file_version = 2;  // 2: keyed by the packaged bytes' digest

struct Header {
    uint32_t magic, version;
    int32_t w, h;
    uint64_t key, digest;
};

// The byte-wise hash was most of a warm read; the key is the packaged bytes' digest.
uint64_t key_of(std::string_view packaged) { return core::cache_digest(packaged.data(), packaged.size()); }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

PictureCache::PictureCache(std::string dir) : dir_(std::move(dir)) {
    if (dir_.empty() && core::DataDir::chosen()) dir_ = core::DataDir::path() + "/picturecache";
}

std::string PictureCache::path_for(std::string_view packaged) const {
    char name[40];
    std::snprintf(name, sizeof name, "/%016llx-%zx.rgba", static_cast<unsigned long long>(key_of(packaged)),
                  packaged.size());
    return dir_ + name;
}

std::optional<std::vector<uint8_t>> PictureCache::find(std::string_view packaged, int w, int h) const {
    if (dir_.empty() || w <= 0 || h <= 0) return std::nullopt;
    File f(std::fopen(path_for(packaged).c_str(), "rb"));
    if (!f) return std::nullopt;
    Header hd{};
    const size_t n = size_t(w) * size_t(h) * 4;
    if (std::fread(&hd, sizeof hd, 1, f.get()) != 1) return std::nullopt;
    if (hd.magic != file_magic || hd.version != file_version || hd.w != w || hd.h != h || hd.key != key_of(packaged))
        return std::nullopt;
    std::vector<uint8_t> px(n);
    if (std::fread(px.data(), 1, n, f.get()) != n || std::fgetc(f.get()) != EOF) return std::nullopt;
    if (core::cache_digest(px.data(), n) != hd.digest) return std::nullopt;
    return px;
}

void PictureCache::store(std::string_view packaged, int w, int h, const std::vector<uint8_t>& rgba) const {
    if (dir_.empty() || w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4) return;
    if (!core::make_directories(dir_)) {
        core::log_warning("picture cache", dir_ + ": cannot be made; pictures decode at every start");
        return;
    }
    const std::string path = path_for(packaged);
    const Header hd{file_magic, file_version, w, h, key_of(packaged), core::cache_digest(rgba.data(), rgba.size())};
    if (!core::write_cache_entry(path, &hd, sizeof hd, rgba.data(), rgba.size()))
        core::log_warning("picture cache", path + ": not stored");
}

}  // namespace aranea::render
