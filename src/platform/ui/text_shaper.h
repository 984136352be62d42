// Letters of every script: picks a font per character (DejaVu first, then Noto families),
// orders right-to-left runs, shapes each run and keeps the glyphs in one atlas texture.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/texture.h"

namespace aranea::ui {

// One glyph ready to draw: a quad relative to the line's pen origin (x right, y down from the
// top of the line box) and its place in the atlas.
struct PlacedGlyph {
    glm::vec2 p0{0.0f}, p1{0.0f};   // pixels
    glm::vec2 uv0{0.0f}, uv1{0.0f};
    bool color = false;              // a colour picture (emoji): drawn untinted
};

struct ShapedLine {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;                 // pixels
    int missing = 0;                 // characters no font has (drawn as the missing-glyph box)
};

class TextShaper {
public:
    // Opens the fonts found in the system font folders; regular and bold.
    // Fails (false from ready()) when not even DejaVu Sans is there.
    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    bool ready() const;
    // Names of the font files opened, in fallback order (for logs and tests).
    std::vector<std::string> fonts() const;
    // One line of UTF-8 (no new lines) at `size` pixels, in visual order. Cached.
    const ShapedLine& line(std::string_view utf8, float size, bool bold);
    // Width in pixels of the line.
    float width(std::string_view utf8, float size, bool bold) { return line(utf8, size, bold).width; }
    // Breaks text into lines no wider than `wrap` pixels (0: only at new lines), at spaces
    // and, for scripts written without spaces, between characters.
    std::vector<std::string> wrap(std::string_view utf8, float size, bool bold, float wrap);
    // The atlas every PlacedGlyph refers to; its pixels change as glyphs are added.
    const render::TexturePtr& atlas() const;
    // Starts a frame: glyphs placed in earlier frames stay valid until the atlas fills up, then
    // it is cleared here (never in the middle of a frame).
    void begin_frame();
    // Ends a frame: glyphs added during it reach the atlas texture (one upload a frame).
    void end_frame();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::ui
