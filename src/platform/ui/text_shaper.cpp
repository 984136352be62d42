/*
 * Turns UTF-8 into positioned glyph quads and rasterises the glyphs they need into one shared
 * atlas. A line is decoded, split into runs of one font and one direction, put in visual order,
 * shaped by HarfBuzz and rendered by FreeType, then cached by weight, pixel size and text. Cached
 * lines hold atlas coordinates, so lines and glyphs are dropped together when the atlas has filled
 * up. That happens in begin_frame, and end_frame uploads what was added, so drawing belongs
 * between the two. Wrapping measures through the same line cache.
 */
#include "platform/ui/text_shaper.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::ui {

namespace {

constexpr int atlas_size = 1024;      // pixels; cleared and refilled when full
// Checked only in begin_frame, so the cache may grow past this within a frame.
constexpr size_t line_cache_limit = 4096;

// Fallback order: DejaVu keeps the look of Latin, Cyrillic and Greek; Noto brings the rest.
struct FontFile { const char* regular; const char* bold; };
const FontFile font_files[] = {
    {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSans-Bold.ttf"},
    {"noto/NotoSansArabic-Regular.ttf", "noto/NotoSansArabic-Bold.ttf"},
    {"noto/NotoSansHebrew-Regular.ttf", "noto/NotoSansHebrew-Bold.ttf"},
    {"noto/NotoSansDevanagari-Regular.ttf", "noto/NotoSansDevanagari-Bold.ttf"},
    {"noto/NotoSansThai-Regular.ttf", "noto/NotoSansThai-Bold.ttf"},
    {"noto/NotoSansCJK-Regular.ttc", "noto/NotoSansCJK-Bold.ttc"},
    {"noto/NotoSans-Regular.ttf", "noto/NotoSans-Bold.ttf"},
    {"noto/NotoSansSymbols2-Regular.ttf", "noto/NotoSansSymbols2-Regular.ttf"},
    {"noto/NotoSansSymbols-Regular.ttf", "noto/NotoSansSymbols-Bold.ttf"},
    {"noto/NotoColorEmoji.ttf", "noto/NotoColorEmoji.ttf"},
};
const char* font_roots[] = {"/usr/share/fonts/truetype/", "/usr/share/fonts/opentype/"};

// Decodes UTF-8 and drops what it cannot read. The lead byte gives the length, and each following
// byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC. After a bad sequence
// it moves on by one byte only, so a good character right behind a broken one is still found.
std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + size_t(n) > s.size()) { ++i; continue; }
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d >> 6) != 2) { ok = false; break; }
            cp = (cp << 6) | (d & 0x3f);
        }
        if (!ok) { ++i; continue; }
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}

// The reverse of decode, used by wrap to measure and return pieces of the decoded text; 0x20AC
// becomes E2 82 AC again.
std::string encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) out += char(c);
        else if (c < 0x800) { out += char(0xc0 | (c >> 6)); out += char(0x80 | (c & 0x3f)); }
        else if (c < 0x10000) { out += char(0xe0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3f)); out += char(0x80 | (c & 0x3f)); }
        else { out += char(0xf0 | (c >> 18)); out += char(0x80 | ((c >> 12) & 0x3f)); out += char(0x80 | ((c >> 6) & 0x3f)); out += char(0x80 | (c & 0x3f)); }
    }
    return out;
}

// Characters that belong to the run before them whatever font they are in: marks, joiners,
// variation selectors, emoji modifiers and tags.
bool clings(char32_t c) {
    // These are listed by code point because joiners, skin tones and tags are not marks in
    // Unicode's general categories, so the switch below would miss them.
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
        (c >= 0xE0020 && c <= 0xE007F) || c == 0x20E3)
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), hb_codepoint_t(c))) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
    default: return false;
    }
}

// Scripts written without spaces between words may break between any two characters.
bool breaks_anywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x1F000 && c <= 0x1FAFF);
}

// Holds plain handles that are copied with the struct; only ~Impl releases them. The face has one
// current size shared by FreeType and HarfBuzz, so call set_size before shaping or loading glyphs.
struct Face {
    std::string path;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    bool bitmap_only = false;   // fixed-size colour pictures (emoji), scaled when drawn
    int size_px = 0;            // size the face is set to now
    float scale = 1;            // drawn pixels per face pixel
};

struct GlyphKey {
    int face, size;
    uint32_t glyph;
    bool operator<(const GlyphKey& o) const {
        return std::tie(face, size, glyph) < std::tie(o.face, o.size, o.glyph);
    }
};

struct AtlasGlyph {
    bool empty = true;               // nothing to draw (spaces) or no room left this frame
    glm::vec2 offset{0.0f}, size{0.0f};   // face pixels: left, top below the baseline
    glm::vec2 uv0{0.0f}, uv1{0.0f};
    bool color = false;
};

}  // namespace

// Owns the font handles, the atlas and both caches. The pen marks the next free spot in the
// current atlas row, and row_h is the tallest glyph in that row.
struct TextShaper::Impl {
    FT_Library ft = nullptr;
    std::vector<Face> faces[2];     // regular, bold
    render::TexturePtr atlas;
    std::map<GlyphKey, AtlasGlyph> glyphs;
    int pen_x = 1, pen_y = 1, row_h = 0;
    bool full = false;
    bool dirty = false;
    // A text's size is its line height, as the first font spans it from ascent to descent;
    // em_per_size turns it into the fonts' em size, ascent_share puts the baseline.
    float em_per_size = 0.86f, ascent_share = 0.76f;
    std::unordered_map<std::string, ShapedLine> lines;
    ShapedLine scratch;

    ~Impl() {
        for (auto& set : faces)
            for (Face& f : set) {
                // The HarfBuzz font holds a reference to its FreeType face, so it goes first, then
                // the face, and the library last.
                if (f.hb) hb_font_destroy(f.hb);
                if (f.ft) FT_Done_Face(f.ft);
            }
        if (ft) FT_Done_FreeType(ft);
    }

    void open_fonts() {
        // Returning here leaves the atlas null and ready() false.
        if (FT_Init_FreeType(&ft)) {
            core::log_error("ui fonts", "font engine did not start");
            ft = nullptr;
            return;
        }
        for (int bold = 0; bold < 2; ++bold)
            for (const FontFile& ff : font_files) {
                const char* name = bold ? ff.bold : ff.regular;
                std::string path;
                for (const char* root : font_roots)
                    if (core::file_exists(std::string(root) + name)) { path = std::string(root) + name; break; }
                if (path.empty()) {
                    if (!bold) core::log_info("ui fonts", std::string(name) + " not installed; its scripts fall back");
                    continue;
                }
                // Indices count only the fonts that opened, so the same index may mean different
                // families in the regular and bold sets.
                Face f;
                f.path = path;
                if (FT_New_Face(ft, path.c_str(), 0, &f.ft)) {
                    core::log_warning("ui fonts", path + " unreadable");
                    continue;
                }
                f.bitmap_only = !FT_IS_SCALABLE(f.ft);
                if (f.bitmap_only && f.ft->num_fixed_sizes > 0) FT_Select_Size(f.ft, 0);
                else FT_Set_Pixel_Sizes(f.ft, 0, 20);
                f.hb = hb_ft_font_create_referenced(f.ft);
                faces[bold].push_back(f);
            }
        if (!faces[0].empty()) {
            FT_Face f = faces[0][0].ft;
            // FreeType gives the descender as a negative number, so this is the full height. An
            // ascender of 950, a descender of -250 and 1000 units per em give a span of 1200, an
            // em_per_size of 0.83 and an ascent_share of 0.79.
            const float span = float(f->ascender - f->descender);
            if (span > 0 && f->units_per_EM > 0) {
                em_per_size = float(f->units_per_EM) / span;
                ascent_share = float(f->ascender) / span;
            }
        }
        atlas = std::make_shared<render::Texture>(atlas_size, atlas_size, render::Color{1, 1, 1, 0});
        atlas->set_name("glyph atlas");
        atlas->filter = render::TextureFilter::linear;
    }

    void set_size(Face& f, int px) {
        if (f.size_px == px) return;
        f.size_px = px;
        if (f.bitmap_only) {
            // Fixed-size faces cannot be set to px, so their strike is scaled instead: px 32 with
            // a strike 128 high gives 0.25.
            f.scale = f.ft->num_fixed_sizes > 0 ? float(px) / float(std::max<FT_Short>(1, f.ft->available_sizes[0].height)) : 1.0f;
        } else {
            FT_Set_Pixel_Sizes(f.ft, 0, FT_UInt(px));
            f.scale = 1;
        }
        // HarfBuzz must be told that the face changed, or it would go on shaping with the metrics
        // of the old size.
        hb_ft_font_changed(f.hb);
    }

    // Chooses a face for one character, given the face of the character before it (-1 at the
    // start). A mark or joiner stays with its base even if that face lacks it, because splitting
    // the run would keep the two from being shaped together.
    int face_for(const std::vector<Face>& set, char32_t c, int current) const {
        if (current >= 0 && clings(c)) return current;
        // Pictographs look as people expect them in colour, even where a text font has them.
        if (c >= 0x1F300 && c <= 0x1FAFF)
            for (size_t i = 0; i < set.size(); ++i)
                if (set[i].bitmap_only && FT_Get_Char_Index(set[i].ft, FT_ULong(c))) return int(i);
        // Staying with the current face while it has the character keeps spaces and digits from
        // cutting a run in two.
        if (current >= 0 && FT_Get_Char_Index(set[size_t(current)].ft, FT_ULong(c))) return current;
        for (size_t i = 0; i < set.size(); ++i)
            if (FT_Get_Char_Index(set[i].ft, FT_ULong(c))) return int(i);
        return current >= 0 ? current : 0;   // no font has it: the first font's missing box
    }

    // Returns the atlas entry for a glyph, rasterising it on first use. Entries live in a map, so
    // the reference stays good until begin_frame clears it. Glyphs that fail to load or have no
    // pixels are cached as empty and not tried again.
    const AtlasGlyph& glyph(int face_index, int bold, uint32_t id, int px) {
        // Bold faces are numbered from 100, which keeps the two sets apart as long as each has
        // fewer than 100 faces.
        GlyphKey key{face_index + bold * 100, px, id};
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return it->second;
        AtlasGlyph g;
        Face& f = faces[bold][size_t(face_index)];
        set_size(f, px);
        FT_Int32 flags = f.bitmap_only ? FT_LOAD_COLOR : FT_LOAD_DEFAULT;
        if (FT_Load_Glyph(f.ft, id, flags) || FT_Render_Glyph(f.ft->glyph, FT_RENDER_MODE_NORMAL)) return glyphs[key] = g;
        const FT_Bitmap& bm = f.ft->glyph->bitmap;
        int w = int(bm.width), h = int(bm.rows);
        if (w == 0 || h == 0) return glyphs[key] = g;
        // Colour pictures are big fixed-size strikes: stored shrunk to the drawn size.
        int dw = f.bitmap_only ? std::max(1, int(std::lround(float(w) * f.scale))) : w;
        int dh = f.bitmap_only ? std::max(1, int(std::lround(float(h) * f.scale))) : h;
        // Glyphs fill rows from left to right with one spare pixel between them, so linear
        // filtering does not pick up a neighbour. At pen_x 1000 a glyph 30 wide would pass 1024,
        // so a new row starts below the tallest glyph of this one.
        if (pen_x + dw + 1 > atlas_size) { pen_x = 1; pen_y += row_h + 1; row_h = 0; }
        if (pen_y + dh + 1 > atlas_size) {
            // The glyph is not cached here, so it is looked up afresh once the atlas has been
            // cleared.
            full = true;   // drawn next frame, after the atlas is cleared
            return scratch_glyph();
        }
        std::vector<uint8_t>& px_out = pixels();
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                uint8_t* o = &px_out[(size_t(pen_y + y) * atlas_size + size_t(pen_x + x)) * 4];
                if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
                    // Box-filtered shrink of the premultiplied picture.
                    int x0 = x * w / dw, x1 = std::max(x0 + 1, (x + 1) * w / dw);
                    int y0 = y * h / dh, y1 = std::max(y0 + 1, (y + 1) * h / dh);
                    float acc[4] = {0, 0, 0, 0};
                    int n = 0;
                    for (int sy = y0; sy < y1; ++sy)
                        for (int sx = x0; sx < x1; ++sx) {
                            const uint8_t* s = bm.buffer + sy * bm.pitch + sx * 4;
                            for (int k = 0; k < 4; ++k) acc[k] += s[k];
                            ++n;
                        }
                    // FreeType delivers premultiplied BGRA, while the atlas takes straight RGBA.
                    // Dividing by alpha undoes the premultiplication: an average blue of 64 at
                    // alpha 128 becomes 127. Zero alpha gives black instead of a division by zero.
                    float a = acc[3] / float(n);
                    float inv = a > 0 ? 255.0f / a : 0.0f;
                    o[0] = uint8_t(std::min(255.0f, acc[2] / float(n) * inv));
                    o[1] = uint8_t(std::min(255.0f, acc[1] / float(n) * inv));
                    o[2] = uint8_t(std::min(255.0f, acc[0] / float(n) * inv));
                    o[3] = uint8_t(a);
                } else {
                    // Ordinary glyphs are stored as white with their coverage in alpha, so the
                    // colour can be multiplied in when drawing. Mono bitmaps pack eight pixels to
                    // a byte, leftmost in the highest bit: x 10 is bit 5 of byte 1.
                    uint8_t v = 0;
                    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) v = bm.buffer[y * bm.pitch + x];
                    else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                    o[0] = o[1] = o[2] = 255;
                    o[3] = v;
                }
            }
        dirty = true;
        g.empty = false;
        g.color = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
        float s = f.bitmap_only ? f.scale : 1.0f;
        // bitmap_top counts upwards from the baseline; shape negates it because its y runs down.
        g.offset = {float(f.ft->glyph->bitmap_left) * s, float(f.ft->glyph->bitmap_top) * s};
        g.size = {float(dw), float(dh)};
        g.uv0 = glm::vec2(pen_x, pen_y) / float(atlas_size);
        g.uv1 = glm::vec2(pen_x + dw, pen_y + dh) / float(atlas_size);
        pen_x += dw + 1;
        row_h = std::max(row_h, dh);
        return glyphs[key] = g;
    }

    const AtlasGlyph& scratch_glyph() {
        static const AtlasGlyph none;
        return none;
    }

    // RGBA copy of the atlas in memory. Glyphs are written here first, and publish hands the whole
    // buffer to the texture.
    std::vector<uint8_t> cpu = std::vector<uint8_t>(size_t(atlas_size) * atlas_size * 4, 0);
    std::vector<uint8_t>& pixels() { return cpu; }
    // New glyphs reach the texture once per shaped line, not once per glyph.
    void publish() {
        if (!dirty) return;
        atlas->set_pixels(cpu);
        dirty = false;
    }

    // A half-open range of characters sharing one face and one bidi level; an odd level reads
    // right to left.
    struct Run { size_t begin, end; int face; int level; };

    // Shapes one decoded line into quads measured from the line box's top left. px sets the face
    // size, while size is the matching line height and only places the baseline.
    ShapedLine shape(std::u32string_view text, int px, int bold, float size) {
        ShapedLine out;
        std::vector<Face>& set = faces[bold];
        if (text.empty() || set.empty()) return out;
        // Paragraph direction from its first strong letter, as readers expect for names.
        std::vector<FriBidiCharType> types(text.size());
        std::vector<FriBidiBracketType> brackets(text.size());
        std::vector<FriBidiLevel> levels(text.size());
        const FriBidiChar* chars = reinterpret_cast<const FriBidiChar*>(text.data());
        fribidi_get_bidi_types(chars, FriBidiStrIndex(text.size()), types.data());
        fribidi_get_bracket_types(chars, FriBidiStrIndex(text.size()), types.data(), brackets.data());
        FriBidiParType dir = FRIBIDI_PAR_ON;
        // A result of 0 means failure; the whole line is then treated as left to right.
        if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(text.size()), &dir,
                                                 levels.data()))
            std::fill(levels.begin(), levels.end(), FriBidiLevel(0));

        std::vector<Run> runs;
        int current = -1;
        for (size_t i = 0; i < text.size(); ++i) {
            int f = face_for(set, text[i], current);
            if (runs.empty() || f != runs.back().face || levels[i] != runs.back().level)
                runs.push_back({i, i + 1, f, levels[i]});
            else
                runs.back().end = i + 1;
            current = f;
        }
        // Visual order of the runs: reverse every stretch at or above each level, highest first.
        std::vector<size_t> order(runs.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // With no odd level low_odd stays 255 and the loop below does not run. For runs at levels
        // 0, 1, 2, 1, the pass for level 2 reverses a single run and the pass for level 1 reverses
        // the last three, giving the order 0, 3, 2, 1.
        int top = 0, low_odd = 255;
        for (const Run& r : runs) {
            top = std::max(top, r.level);
            if (r.level % 2) low_odd = std::min(low_odd, r.level);
        }
        for (int lv = top; lv >= low_odd && lv > 0; --lv)
            for (size_t i = 0; i < order.size();) {
                if (runs[order[i]].level < lv) { ++i; continue; }
                size_t j = i;
                while (j < order.size() && runs[order[j]].level >= lv) ++j;
                std::reverse(order.begin() + long(i), order.begin() + long(j));
                i = j;
            }

        float pen = 0;
        const float ascent = size * ascent_share;   // baseline below the line box's top
        hb_buffer_t* buf = hb_buffer_create();
        for (size_t oi : order) {
            const Run& r = runs[oi];
            Face& f = set[size_t(r.face)];
            set_size(f, px);
            hb_buffer_clear_contents(buf);
            // The whole text is passed along with the run's range, so HarfBuzz sees the
            // neighbouring characters; Arabic letters need them to pick their joined forms.
            hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()),
                                unsigned(r.begin), int(r.end - r.begin));
            hb_buffer_guess_segment_properties(buf);
            // Set after the guess, which would otherwise take the direction from the script and
            // not from the bidi level. Right-to-left glyphs come back in visual order, so the pen
            // always moves on the same way.
            hb_buffer_set_direction(buf, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_shape(f.hb, buf, nullptr, 0);
            unsigned n = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
            // Positions are in 1/64 pixel: an advance of 640 is 10 pixels at scale 1, or 2.5 for a
            // picture font at scale 0.25.
            const float unit = f.scale / 64.0f;
            for (unsigned k = 0; k < n; ++k) {
                // After shaping, codepoint holds a glyph index, and 0 is the font's missing-glyph
                // box.
                if (info[k].codepoint == 0) ++out.missing;
                const AtlasGlyph& g = glyph(r.face, bold, info[k].codepoint, px);
                if (!g.empty) {
                    glm::vec2 origin(pen + float(pos[k].x_offset) * unit, ascent - float(pos[k].y_offset) * unit);
                    PlacedGlyph pg;
                    pg.p0 = origin + glm::vec2(g.offset.x, -g.offset.y);
                    pg.p1 = pg.p0 + g.size;
                    pg.uv0 = g.uv0;
                    pg.uv1 = g.uv1;
                    pg.color = g.color;
                    out.glyphs.push_back(pg);
                }
                // The pen moves even when nothing is drawn, so spaces count and the width is right
                // even for a line that met a full atlas.
                pen += float(pos[k].x_advance) * unit;
            }
        }
        hb_buffer_destroy(buf);
        out.width = pen;
        return out;
    }
};

TextShaper::TextShaper() : impl_(std::make_unique<Impl>()) { impl_->open_fonts(); }
TextShaper::~TextShaper() = default;

// One regular face of any family is enough; bold faces are not counted.
bool TextShaper::ready() const { return impl_->ft && !impl_->faces[0].empty(); }

std::vector<std::string> TextShaper::fonts() const {
    std::vector<std::string> out;
    for (const Face& f : impl_->faces[0]) out.push_back(f.path);
    return out;
}

const render::TexturePtr& TextShaper::atlas() const { return impl_->atlas; }

void TextShaper::begin_frame() {
    Impl& d = *impl_;
    if (d.full) {
        d.glyphs.clear();
        // Cached lines point at atlas places that are about to be reused, so they must go together
        // with the glyphs.
        d.lines.clear();
        d.pen_x = d.pen_y = 1;
        d.row_h = 0;
        d.full = false;
        std::fill(d.pixels().begin(), d.pixels().end(), uint8_t(0));
        d.dirty = true;
    }
    // Glyphs stay in the atlas, so lines shaped again need no new rasterising.
    if (d.lines.size() > line_cache_limit) d.lines.clear();
}

void TextShaper::end_frame() { impl_->publish(); }

// The reference lasts until begin_frame empties the cache or, when the scratch line is returned,
// until scratch is next written.
const ShapedLine& TextShaper::line(std::string_view utf8, float size, bool bold) {
    Impl& d = *impl_;
    // Sizes that round to the same pixel size share one cached line: at 0.86, size 24 gives 20.64,
    // so 21, and the line is laid out for 21 / 0.86 = 24.4.
    const int px = std::clamp(int(std::lround(size * d.em_per_size)), 1, 512);
    std::string key;
    key.reserve(utf8.size() + 8);
    key += char(bold ? 'b' : 'r');
    key += std::to_string(px);
    key += '|';
    key += utf8;
    auto it = d.lines.find(key);
    if (it == d.lines.end()) {
        if (!ready()) {
            d.scratch = ShapedLine{};
            return d.scratch;
        }
        // If the atlas was full before this call, the line may be cached even with glyphs lacking,
        // since begin_frame will drop every line anyway.
        bool was_full = d.full;
        ShapedLine l = d.shape(decode(utf8), px, bold ? 1 : 0, float(px) / d.em_per_size);
        // A line that met a full atlas lacks glyphs: shaped again once it is cleared.
        if (d.full && !was_full) {
            d.scratch = std::move(l);
            return d.scratch;
        }
        it = d.lines.emplace(std::move(key), std::move(l)).first;
    }
    return it->second;
}

// Handles each paragraph between new lines on its own. An empty paragraph gives an empty line, so
// "a" followed by a new line yields two entries and an empty string yields one.
std::vector<std::string> TextShaper::wrap(std::string_view utf8, float size, bool bold, float wrap_width) {
    std::vector<std::string> out;
    std::u32string all = decode(utf8);
    size_t start = 0;
    while (start <= all.size()) {
        size_t nl = all.find(U'\n', start);
        if (nl == std::u32string::npos) nl = all.size();
        std::u32string_view para(all.data() + start, nl - start);
        if (wrap_width <= 0 || width(encode(para), size, bold) <= wrap_width) {
            out.push_back(encode(para));
        } else {
            // Greedy: the longest prefix that fits, ending at a space or between characters
            // of scripts without spaces; a single wider word takes a line of its own.
            size_t b = 0;
            while (b < para.size()) {
                while (b < para.size() && para[b] == U' ') ++b;
                if (b >= para.size()) break;
                size_t best = 0;
                for (size_t e = b + 1; e <= para.size(); ++e) {
                    // The end test comes first because para[e] may not be read there.
                    bool at_break = e == para.size() || para[e] == U' ' ||
                                    ((breaks_anywhere(para[e - 1]) || breaks_anywhere(para[e])) && !clings(para[e]));
                    if (!at_break) continue;
                    // Stops at the first break that is too wide. If five characters fit, "aa bb
                    // cc" is tried at 2, 5 and 8, and the line becomes "aa bb".
                    if (width(encode(para.substr(b, e - b)), size, bold) > wrap_width) break;
                    best = e;
                }
                // best always ends up past b here, so the loop moves on even when wrap_width is
                // narrower than one character.
                if (best == 0) {
                    // Nothing fits: the first word (or character run) goes alone.
                    best = b + 1;
                    while (best < para.size() && para[best] != U' ' && !breaks_anywhere(para[best])) ++best;
                }
                // A break may fall between two spaces, as in "aa  bb", which would leave a space
                // at the line's end.
                size_t trim = best;
                while (trim > b && para[trim - 1] == U' ') --trim;
                out.push_back(encode(para.substr(b, trim - b)));
                b = best;
            }
        }
        if (nl >= all.size()) break;
        start = nl + 1;
    }
    return out;
}

}  // namespace aranea::ui
