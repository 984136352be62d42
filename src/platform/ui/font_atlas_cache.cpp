#include "platform/ui/font_atlas_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::ui {
namespace {

constexpr const char* where = "ui fonts";
constexpr uint32_t file_magic = 0x41465241;  // "ARFA"
constexpr uint32_t file_version = 1;
constexpr off_t largest_file = off_t(64) << 20;  // bytes; an atlas of 4096 x 4096 and its glyphs fit

FontAtlasStats g_stats;

struct Header {
    uint32_t magic, version;
    uint64_t key, size, digest;
};

struct FontHead {
    float size, ascent, descent;
    uint32_t glyphs;
    ImWchar fallback, ellipsis, dot, pad;
};

// The whole file in one read of its known size (a stream copy doubled and copied megabytes).
std::optional<std::string> read_whole(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return std::nullopt;
    // Larger than any atlas: read no more than would tell it is damaged.
    return core::read_prefix(path, size_t(std::min(st.st_size, largest_file + 1)));
}

// FNV-1a over 8-byte words: the font files are megabytes, read at every start.
uint64_t mix(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
template <class T>
uint64_t mix_value(const T& v, uint64_t h) { return mix(&v, sizeof v, h); }

// The font files' identity and everything the build depends on. nullopt: a file is unreadable.
std::optional<uint64_t> key_of(const std::vector<AtlasFont>& fonts, const ImWchar* ranges, const ImFontAtlas& atlas) {
    uint64_t h = mix(IMGUI_VERSION, sizeof IMGUI_VERSION);
    h = mix_value(sizeof(ImFontGlyph), h);
    h = mix_value(atlas.TexGlyphPadding, h);
    h = mix_value(atlas.Flags, h);
    std::map<std::string, uint64_t> seen;
    for (const AtlasFont& f : fonts) {
        auto it = seen.find(f.path);
        if (it == seen.end()) {
            struct stat st{};
            if (::stat(f.path.c_str(), &st) != 0) return std::nullopt;
            auto bytes = core::read_prefix(f.path, size_t(std::max<off_t>(0, st.st_size)));
            if (!bytes) return std::nullopt;
            uint64_t fh = mix(f.path.data(), f.path.size());
            fh = mix_value(int64_t(st.st_size), fh);
            fh = mix_value(int64_t(st.st_mtim.tv_sec), fh);
            fh = mix_value(int64_t(st.st_mtim.tv_nsec), fh);
            fh = mix(bytes->data(), bytes->size(), fh);
            it = seen.emplace(f.path, fh).first;
        }
        h = mix_value(it->second, h);
        h = mix_value(f.size_px, h);
        h = mix_value(f.oversample_h, h);
    }
    for (const ImWchar* r = ranges; r && *r; ++r) h = mix_value(*r, h);
    return h;
}

template <class T>
void put(std::string& out, const T& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

class Reader {
public:
    Reader(const char* p, size_t n) : p_(p), left_(n) {}
    template <class T>
    bool get(T& v) { return take(&v, sizeof v); }
    bool take(void* dst, size_t n) {
        if (n > left_) return false;
        std::memcpy(dst, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    size_t left() const { return left_; }

private:
    const char* p_;
    size_t left_;
};

std::string serialise(const ImFontAtlas& atlas) {
    std::string body;
    put(body, int32_t(atlas.TexWidth));
    put(body, int32_t(atlas.TexHeight));
    put(body, atlas.TexUvWhitePixel);
    put(body, atlas.TexUvLines);
    put(body, uint32_t(atlas.Fonts.Size));
    for (const ImFont* f : atlas.Fonts) {
        FontHead fh{f->FontSize, f->Ascent, f->Descent, uint32_t(f->Glyphs.Size), f->FallbackChar, f->EllipsisChar, f->DotChar, 0};
        put(body, fh);
        body.append(reinterpret_cast<const char*>(f->Glyphs.Data), size_t(f->Glyphs.Size) * sizeof(ImFontGlyph));
    }
    body.append(reinterpret_cast<const char*>(atlas.TexPixelsAlpha8), size_t(atlas.TexWidth) * size_t(atlas.TexHeight));
    return body;
}

// Rebuilds the atlas from a stored body; false (atlas left empty) when it does not parse.
bool restore(ImFontAtlas& atlas, const char* body, size_t body_size, size_t font_count) {
    Reader r(body, body_size);
    int32_t w = 0, h = 0;
    ImVec2 white;
    ImVec4 lines[IM_ARRAYSIZE(atlas.TexUvLines)];
    uint32_t n = 0;
    if (!r.get(w) || !r.get(h) || !r.get(white) || !r.take(lines, sizeof lines) || !r.get(n)) return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || n != font_count) return false;
    std::vector<ImFont*> made;
    auto fail = [&] {
        for (ImFont* f : made) IM_DELETE(f);
        return false;
    };
    for (uint32_t i = 0; i < n; ++i) {
        FontHead fh{};
        if (!r.get(fh) || size_t(fh.glyphs) * sizeof(ImFontGlyph) > r.left()) return fail();
        ImFont* f = IM_NEW(ImFont)();
        made.push_back(f);
        f->ContainerAtlas = &atlas;
        f->FontSize = fh.size;
        f->Ascent = fh.ascent;
        f->Descent = fh.descent;
        f->FallbackChar = fh.fallback;
        f->EllipsisChar = fh.ellipsis;
        f->DotChar = fh.dot;
        f->Glyphs.resize(int(fh.glyphs));
        r.take(f->Glyphs.Data, size_t(fh.glyphs) * sizeof(ImFontGlyph));
        for (const ImFontGlyph& g : f->Glyphs)
            if (g.Codepoint > IM_UNICODE_CODEPOINT_MAX) return fail();
    }
    const size_t pixels = size_t(w) * size_t(h);
    if (r.left() != pixels) return fail();
    atlas.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(pixels));
    r.take(atlas.TexPixelsAlpha8, pixels);
    atlas.TexWidth = w;
    atlas.TexHeight = h;
    atlas.TexUvScale = ImVec2(1.0f / float(w), 1.0f / float(h));
    atlas.TexUvWhitePixel = white;
    std::memcpy(atlas.TexUvLines, lines, sizeof lines);
    for (ImFont* f : made) {
        f->DirtyLookupTables = true;
        f->BuildLookupTable();
        atlas.Fonts.push_back(f);
    }
    atlas.TexReady = true;
    return true;
}

}  // namespace

FontAtlasCache::FontAtlasCache(std::string dir) : dir_(std::move(dir)) {
    if (dir_.empty() && core::DataDir::chosen()) dir_ = core::DataDir::path() + "/fontcache";
}

FontAtlasStats FontAtlasCache::stats() { return g_stats; }

std::string FontAtlasCache::file() const { return dir_.empty() ? std::string() : dir_ + "/gui_atlas.bin"; }

std::vector<ImFont*> FontAtlasCache::fill(ImFontAtlas& atlas, const std::vector<AtlasFont>& wanted, const ImWchar* ranges) {
    // Only fonts that can be read take part; the others are nullptr to the caller.
    std::vector<AtlasFont> fonts;
    std::vector<int> slot(wanted.size(), -1);
    for (size_t i = 0; i < wanted.size(); ++i)
        if (core::file_exists(wanted[i].path)) {
            slot[i] = int(fonts.size());
            fonts.push_back(wanted[i]);
        }
    auto result = [&] {
        std::vector<ImFont*> out(wanted.size(), nullptr);
        for (size_t i = 0; i < wanted.size(); ++i)
            if (slot[i] >= 0 && slot[i] < atlas.Fonts.Size) out[i] = atlas.Fonts[slot[i]];
        return out;
    };
    if (fonts.empty()) return result();
    const std::string path = file();
    uint64_t key = 0;
    bool keyed = false;
    if (!path.empty())
        if (auto k = key_of(fonts, ranges, atlas)) key = *k, keyed = true;
    if (keyed) {
        if (auto bytes = read_whole(path)) {
            Header h{};
            const char* why = nullptr;
            if (bytes->size() < sizeof h) why = "shorter than its header";
            else {
                std::memcpy(&h, bytes->data(), sizeof h);
                const size_t n = bytes->size() - sizeof h;
                if (h.magic != file_magic || h.version != file_version) why = "not a font atlas of this version";
                else if (h.key != key) why = nullptr;  // other fonts, sizes or glyphs: quietly rebuilt
                else if (h.size != n || n > size_t(largest_file) || h.digest != mix(bytes->data() + sizeof h, n)) why = "damaged";
                else if (!restore(atlas, bytes->data() + sizeof h, n, fonts.size())) why = "unreadable";
                else {
                    ++g_stats.loaded;
                    return result();
                }
            }
            if (why) core::log_warning(where, path + ": stored font atlas ignored, " + why + "; building it again");
        }
    }

    for (const AtlasFont& f : fonts) {
        ImFontConfig cfg;
        cfg.OversampleH = f.oversample_h;
        cfg.OversampleV = 1;
        if (!atlas.AddFontFromFileTTF(f.path.c_str(), f.size_px, &cfg, ranges)) {
            core::log_warning(where, f.path + " unreadable");
            return std::vector<ImFont*>(wanted.size(), nullptr);
        }
    }
    if (!atlas.Build()) {
        core::log_warning(where, "the font atlas did not build");
        atlas.Clear();
        return std::vector<ImFont*>(wanted.size(), nullptr);
    }
    ++g_stats.built;
    if (keyed) {
        std::string body = serialise(atlas);
        std::string out;
        out.reserve(sizeof(Header) + body.size());
        put(out, Header{file_magic, file_version, key, uint64_t(body.size()), mix(body.data(), body.size())});
        out += body;
        if (!core::make_directories(dir_)) core::log_warning(where, dir_ + ": cannot create the font cache");
        else if (auto st = core::write_file_atomic(path, out); !st) core::log_warning(where, path + ": not stored, " + st.why());
    }
    return result();
}

}  // namespace aranea::ui
