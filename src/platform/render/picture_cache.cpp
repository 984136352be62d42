#include "platform/render/picture_cache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::render {
namespace {

constexpr uint32_t file_magic = 0x58505241;  // "ARPX"
constexpr uint32_t file_version = 1;

struct Header {
    uint32_t magic, version;
    int32_t w, h;
    uint64_t key, digest;
};

uint64_t fnv(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Eight bytes a step: the pixels are megabytes and checked on every read.
uint64_t digest(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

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
    std::snprintf(name, sizeof name, "/%016llx-%zx.rgba", static_cast<unsigned long long>(fnv(packaged)),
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
    if (hd.magic != file_magic || hd.version != file_version || hd.w != w || hd.h != h || hd.key != fnv(packaged))
        return std::nullopt;
    std::vector<uint8_t> px(n);
    if (std::fread(px.data(), 1, n, f.get()) != n || std::fgetc(f.get()) != EOF) return std::nullopt;
    if (digest(px.data(), n) != hd.digest) return std::nullopt;
    return px;
}

void PictureCache::store(std::string_view packaged, int w, int h, const std::vector<uint8_t>& rgba) const {
    if (dir_.empty() || w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4) return;
    if (!core::make_directories(dir_)) {
        core::log_warning("picture cache", dir_ + ": cannot be made; pictures decode at every start");
        return;
    }
    const std::string path = path_for(packaged), tmp = path + ".tmp";
    const Header hd{file_magic, file_version, w, h, fnv(packaged), digest(rgba.data(), rgba.size())};
    bool ok = false;
    {
        // A cache needs no flush to disk: a torn entry fails its digest and is written again.
        File f(std::fopen(tmp.c_str(), "wb"));
        ok = f && std::fwrite(&hd, sizeof hd, 1, f.get()) == 1 &&
             std::fwrite(rgba.data(), 1, rgba.size(), f.get()) == rgba.size() && std::fflush(f.get()) == 0;
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        core::log_warning("picture cache", path + ": not stored");
    }
}

}  // namespace aranea::render
