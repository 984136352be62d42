// Letters of every script: fonts per letter, right-to-left order, shaping and wrapping.
#include <gtest/gtest.h>

#include "platform/ui/text_shaper.h"

using aranea::ui::ShapedLine;
using aranea::ui::TextShaper;

namespace {

struct Name { const char* script; const char* text; };
const Name names[] = {
    {"Chinese", "李小龍"},       {"Japanese", "さくら・ヤマダ"}, {"Korean", "김민준"},
    {"Arabic", "ناصر العلي"},    {"Hebrew", "דוד כהן"},         {"Devanagari", "अर्जुन शर्मा"},
    {"Thai", "สมชาย ใจดี"},      {"emoji", "Nina 😀🕷️"},       {"Cyrillic", "Ниа Ёлкина"},
};

class Shaper : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shaper = new TextShaper(); }
    static void TearDownTestSuite() { delete shaper; shaper = nullptr; }
    void SetUp() override {
        if (!shaper->ready()) GTEST_SKIP() << "no fonts installed";
    }
    static TextShaper* shaper;
};
TextShaper* Shaper::shaper = nullptr;

TEST_F(Shaper, EveryScriptsNameHasAllItsLettersAndAnUnknownOneIsCounted) {
    for (const Name& n : names) {
        for (bool bold : {false, true}) {
            const ShapedLine& l = shaper->line(n.text, 24, bold);
            EXPECT_EQ(l.missing, 0) << n.script << (bold ? " bold" : "");
            EXPECT_GT(l.glyphs.size(), 1u) << n.script;
            EXPECT_GT(l.width, 24.0f) << n.script;
        }
    }
    // A code point no font has is the missing box, and it is counted.
    EXPECT_GT(shaper->line("a\xF4\x8F\xBF\xBD" "b", 24, false).missing, 0);
}

TEST_F(Shaper, RightToLeftLettersRunFromTheRightAndArabicLettersJoin) {
    // Alef alone is the picture found at the right end of alef-bet.
    const ShapedLine alef = shaper->line("א", 30, false);
    const ShapedLine pair = shaper->line("אב", 30, false);
    ASSERT_EQ(alef.glyphs.size(), 1u);
    ASSERT_EQ(pair.glyphs.size(), 2u);
    const auto& right = pair.glyphs[0].p0.x > pair.glyphs[1].p0.x ? pair.glyphs[0] : pair.glyphs[1];
    EXPECT_EQ(right.uv0, alef.glyphs[0].uv0);
    // Latin before Hebrew in the same line stays on the left.
    const ShapedLine mixed = shaper->line("Ab אב", 30, false);
    ASSERT_EQ(mixed.glyphs.size(), 4u);
    EXPECT_LT(mixed.glyphs[0].p0.x, mixed.glyphs[3].p0.x);
    // Beh between two others takes its joined middle form, not the one it has alone.
    const ShapedLine beh = shaper->line("ب", 30, false);
    const ShapedLine three = shaper->line("ببب", 30, false);
    ASSERT_EQ(three.glyphs.size(), 3u);
    EXPECT_NE(three.glyphs[1].uv0, beh.glyphs[0].uv0);
    // A colour emoji is a picture, not a tinted letter.
    bool picture = false;
    for (const auto& g : shaper->line("🕷", 30, false).glyphs) picture = picture || g.color;
    EXPECT_TRUE(picture);
}

TEST_F(Shaper, LinesWrapAtSpacesAndBetweenLettersOfScriptsWithoutSpaces) {
    struct Case { const char* text; float width; size_t at_least; };
    const Case cases[] = {
        {"one two three four five six", 120, 2},
        {"李小龍李小龍李小龍李小龍李小龍", 100, 3},
        {"สมชายสมชายสมชาย", 60, 2},
        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 50, 1},   // one word wider than the box keeps one line
    };
    for (const Case& c : cases) {
        auto lines = shaper->wrap(c.text, 20, false, c.width);
        EXPECT_GE(lines.size(), c.at_least) << c.text;
        auto squeeze = [](const std::string& s) {
            std::string out;
            for (char ch : s)
                if (ch != ' ') out += ch;
            return out;
        };
        std::string joined;
        for (const std::string& l : lines) {
            EXPECT_FALSE(l.empty()) << c.text;
            if (c.at_least > 1) {
                EXPECT_LE(shaper->width(l, 20, false), c.width + 0.5f) << c.text;
            }
            joined += l;
        }
        EXPECT_EQ(squeeze(joined), squeeze(c.text)) << "no letter lost or added";
    }
    auto kept = shaper->wrap("first\nsecond", 20, false, 0);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1], "second");
}

}  // namespace
