// The GUI library's font atlas (glyph bitmap and metrics) kept in the data directory, so a later
// start reads it instead of rasterising every glyph of every font again.
#pragma once
#include <string>
#include <vector>

#include <imgui.h>

namespace aranea::ui {

struct FontAtlasStats {
    int loaded = 0;  // atlases taken from their stored file
    int built = 0;   // atlases rasterised from the font files (and stored when there is a place)
};

// One font of the atlas: a file at a pixel size, oversampled horizontally.
struct AtlasFont {
    std::string path;
    float size_px = 20;
    int oversample_h = 1;
};

class FontAtlasCache {
public:
    // dir: where the atlas lives; empty: "<data dir>/fontcache" when the program chose a data
    // directory, else nothing is stored.
    explicit FontAtlasCache(std::string dir = {});
    // Fills an empty atlas with fonts over the glyph ranges (zero-terminated pairs) and builds its
    // pixels; one ImFont per font, in order, nullptr for a file that cannot be read. The stored
    // atlas is used only when the font files (size, time, contents), ranges and sizes match;
    // a damaged file is logged and rebuilt.
    std::vector<ImFont*> fill(ImFontAtlas& atlas, const std::vector<AtlasFont>& fonts, const ImWchar* ranges);
    // Counts since the process started, over every cache.
    static FontAtlasStats stats();
    // Where the atlas file lies (empty when nothing is stored).
    std::string file() const;

private:
    std::string dir_;
};

}  // namespace aranea::ui
