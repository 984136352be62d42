// Large packaged pictures kept decoded in the data directory: a later start reads their
// pixels back instead of decoding the file again. Entries are keyed by the packaged bytes,
// so a changed picture never reads the old one's pixels.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aranea::render {

class PictureCache {
public:
    // Smaller pictures decode about as fast as their pixels read back; they are not kept.
    static constexpr int64_t min_pixels = 65536;  // 256 x 256
    // Entries in dir; empty: the data directory's "picturecache" when a program chose one,
    // else no cache at all (find misses, store does nothing).
    explicit PictureCache(std::string dir = {});
    // Whether a picture of w x h pixels is worth keeping.
    static bool worth_keeping(int w, int h) { return int64_t(w) * int64_t(h) >= min_pixels; }
    // The w x h RGBA pixels kept for these packaged bytes; nullopt when none are kept or the
    // entry is short, damaged or of another size (store then writes it anew).
    std::optional<std::vector<uint8_t>> find(std::string_view packaged, int w, int h) const;
    // Keeps the pixels of the packaged bytes; a failure is logged and costs only the next decode.
    void store(std::string_view packaged, int w, int h, const std::vector<uint8_t>& rgba) const;
    const std::string& dir() const { return dir_; }

private:
    std::string path_for(std::string_view packaged) const;
    std::string dir_;
};

}  // namespace aranea::render
