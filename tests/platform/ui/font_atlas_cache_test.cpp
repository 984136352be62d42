// The stored GUI font atlas: a second fill reads it and gives the same glyphs; a damaged or
// outdated file is built again, with a line in the log, and never trusted.
#include "platform/ui/font_atlas_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/files.h"
#include "platform/core/log.h"

using namespace aranea;
using namespace aranea::ui;

namespace {

const char* const regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string flip(const std::string& s, size_t at) {
    std::string out = s;
    out.replace(at, 1, 1, char(s.at(at) ^ 0x5a));
    return out;
}

class AtlasCache : public ::testing::Test {
protected:
    void SetUp() override {
        if (!core::file_exists(regular) || !core::file_exists(bold)) GTEST_SKIP() << "DejaVu fonts not installed";
        dir = std::filesystem::temp_directory_path() / ("aranea-atlas-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ImFontGlyphRangesBuilder rb;
        rb.AddRanges(ImFontAtlas().GetGlyphRangesCyrillic());
        static const ImWchar greek[] = {0x0370, 0x03FF, 0};
        rb.AddRanges(greek);
        rb.BuildRanges(&ranges);
        fonts = {{regular, 20, 2}, {bold, 46, 1}};
        old_sink = core::set_log_sink([this](core::LogLevel l, std::string_view, std::string_view m) {
            if (l != core::LogLevel::info) warnings.emplace_back(m);
        });
    }
    void TearDown() override {
        core::set_log_sink(old_sink);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // Fills a new atlas through a cache in dir; counts what it did.
    std::vector<ImFont*> fill(ImFontAtlas& atlas, const std::vector<AtlasFont>& which) {
        const FontAtlasStats before = FontAtlasCache::stats();
        auto made = FontAtlasCache(dir.string()).fill(atlas, which, ranges.Data);
        const FontAtlasStats after = FontAtlasCache::stats();
        built = after.built - before.built;
        loaded = after.loaded - before.loaded;
        return made;
    }
    std::string file() const { return FontAtlasCache(dir.string()).file(); }
    // Every glyph, metric, lookup and pixel of b is that of a.
    static void expect_same(ImFontAtlas& a, ImFontAtlas& b, const char* when) {
        SCOPED_TRACE(when);
        unsigned char *pa = nullptr, *pb = nullptr;
        int wa = 0, ha = 0, wb = 0, hb = 0;
        a.GetTexDataAsAlpha8(&pa, &wa, &ha);
        b.GetTexDataAsAlpha8(&pb, &wb, &hb);
        ASSERT_EQ(wa, wb);
        ASSERT_EQ(ha, hb);
        EXPECT_EQ(std::memcmp(pa, pb, size_t(wa) * size_t(ha)), 0) << "pixels";
        EXPECT_EQ(a.TexUvWhitePixel.x, b.TexUvWhitePixel.x);
        EXPECT_EQ(a.TexUvWhitePixel.y, b.TexUvWhitePixel.y);
        EXPECT_EQ(std::memcmp(a.TexUvLines, b.TexUvLines, sizeof a.TexUvLines), 0);
        ASSERT_EQ(a.Fonts.Size, b.Fonts.Size);
        for (int i = 0; i < a.Fonts.Size; ++i) {
            const ImFont& x = *a.Fonts[i];
            const ImFont& y = *b.Fonts[i];
            EXPECT_EQ(x.FontSize, y.FontSize);
            EXPECT_EQ(x.Ascent, y.Ascent);
            EXPECT_EQ(x.Descent, y.Descent);
            EXPECT_EQ(x.FallbackAdvanceX, y.FallbackAdvanceX);
            EXPECT_EQ(x.FallbackChar, y.FallbackChar);
            EXPECT_EQ(x.EllipsisChar, y.EllipsisChar);
            ASSERT_EQ(x.Glyphs.Size, y.Glyphs.Size);
            EXPECT_EQ(std::memcmp(x.Glyphs.Data, y.Glyphs.Data, size_t(x.Glyphs.Size) * sizeof(ImFontGlyph)), 0);
            ASSERT_EQ(x.IndexLookup.Size, y.IndexLookup.Size);
            EXPECT_EQ(std::memcmp(x.IndexLookup.Data, y.IndexLookup.Data, size_t(x.IndexLookup.Size) * sizeof(ImWchar)), 0);
            ASSERT_EQ(x.IndexAdvanceX.Size, y.IndexAdvanceX.Size);
            EXPECT_EQ(std::memcmp(x.IndexAdvanceX.Data, y.IndexAdvanceX.Data, size_t(x.IndexAdvanceX.Size) * sizeof(float)), 0);
            // Text laid out with either: the same size, and a glyph outside the set falls back alike.
            const char* sample = "Ωmega Жук, wrapped over two lines \xe4\xb8\xad";
            ImVec2 sx = x.CalcTextSizeA(x.FontSize, 1e9f, 120, sample);
            ImVec2 sy = y.CalcTextSizeA(y.FontSize, 1e9f, 120, sample);
            EXPECT_EQ(sx.x, sy.x);
            EXPECT_EQ(sx.y, sy.y);
            EXPECT_EQ(x.FindGlyph(0x4E2D)->Codepoint, y.FindGlyph(0x4E2D)->Codepoint);
        }
    }
    std::filesystem::path dir;
    ImVector<ImWchar> ranges;
    std::vector<AtlasFont> fonts;
    int built = 0, loaded = 0;
    std::vector<std::string> warnings;
    core::LogSink old_sink;
};

TEST_F(AtlasCache, ASecondFillReadsTheStoredAtlasAndGivesTheSameGlyphs) {
    ImFontAtlas first, second;
    auto a = fill(first, fonts);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(loaded, 0);
    ASSERT_TRUE(core::file_exists(file()));
    auto b = fill(second, fonts);
    EXPECT_EQ(built, 0);
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], second.Fonts[0]);
    EXPECT_EQ(b[1], second.Fonts[1]);
    expect_same(first, second, "stored and read back");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AtlasCache, ADamagedFileIsLoggedAndBuiltAgain) {
    ImFontAtlas fresh;
    fill(fresh, fonts);
    const std::string good = *core::read_file(file());
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage;
    };
    const Case cases[] = {
        {"empty", [](const std::string&) { return std::string(); }},
        {"cut inside its header", [](const std::string& s) { return s.substr(0, 10); }},
        {"cut in half", [](const std::string& s) { return s.substr(0, s.size() / 2); }},
        {"one pixel changed", [](const std::string& s) { return flip(s, s.size() - 100); }},
        // Header (32 bytes), atlas size, white pixel, line coordinates, font count, font head:
        // then the glyphs of the first font; one's left edge moved.
        {"a glyph changed", [](const std::string& s) { return flip(s, 32 + 1044 + 20 + 40 * 10 + 8); }},
        {"another kind of file", [](const std::string& s) { return flip(s, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(core::write_file_atomic(file(), c.damage(good)));
        warnings.clear();
        ImFontAtlas atlas;
        auto made = fill(atlas, fonts);
        EXPECT_EQ(built, 1);
        EXPECT_EQ(loaded, 0);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("building it again"), std::string::npos) << warnings[0];
        ASSERT_NE(made[0], nullptr);
        expect_same(fresh, atlas, c.what);
        EXPECT_EQ(*core::read_file(file()), good) << "the rebuilt atlas replaced the damaged one";
    }
}

TEST_F(AtlasCache, OtherFontsSizesOrGlyphsAreNotTakenFromTheStoredAtlas) {
    ImFontAtlas first;
    fill(first, fonts);
    // A copy of the regular font elsewhere, to change its time and contents.
    const std::string copy = (dir / "copy.ttf").string();
    std::filesystem::copy_file(regular, copy);
    struct Case {
        const char* what;
        std::vector<AtlasFont> fonts;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"another pixel size", {{regular, 22, 2}, {bold, 46, 1}}, [] {}},
        {"another oversampling", {{regular, 20, 1}, {bold, 46, 1}}, [] {}},
        {"another file", {{copy, 20, 2}, {bold, 46, 1}}, [] {}},
        {"that file touched", {{copy, 20, 2}, {bold, 46, 1}},
         [&] { std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) + std::chrono::seconds(5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        ImFontAtlas a, b;
        fill(a, c.fonts);
        EXPECT_EQ(built, 1);
        EXPECT_EQ(loaded, 0);
        fill(b, c.fonts);
        EXPECT_EQ(loaded, 1) << "and stored for the next start";
    }
    // Another glyph set: the same ranges and the arrows.
    ImVector<ImWchar> more;
    for (ImWchar* r = ranges.Data; *r; ++r) more.push_back(*r);
    more.push_back(0x2190);
    more.push_back(0x2193);
    more.push_back(0);
    ranges.swap(more);
    ImFontAtlas c;
    fill(c, fonts);
    EXPECT_EQ(built, 1) << "another glyph set";
    EXPECT_TRUE(warnings.empty()) << "an outdated atlas is no fault";
}

TEST_F(AtlasCache, AMissingFontFileLeavesItsSlotEmptyAndTheOthersWork) {
    ImFontAtlas atlas;
    auto made = fill(atlas, {{"/nonexistent/font.ttf", 20, 1}, {bold, 46, 1}});
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], nullptr);
    ASSERT_NE(made[1], nullptr);
    EXPECT_EQ(made[1]->FontSize, 46);
    EXPECT_NE(made[1]->FindGlyphNoFallback(U'Ж'), nullptr);
}

}  // namespace
