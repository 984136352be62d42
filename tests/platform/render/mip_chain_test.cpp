// A picture's next level: its size, and each pixel from the right place of the level above.
#include <gtest/gtest.h>

#include "platform/render/mip_chain.h"

using namespace aranea;

namespace {

// One-channel pictures spread over RGBA (the same value in all four), for short tables.
std::vector<uint8_t> grey(const std::vector<int>& v) {
    std::vector<uint8_t> out;
    for (int x : v) out.insert(out.end(), 4, uint8_t(x));
    return out;
}

TEST(MipChain, EachLevelHalvesTheSizeAndBlendsTheRightPixels) {
    struct Case { const char* what; int w, h; std::vector<int> in, out; };
    const Case cases[] = {
        {"2x2 mean, halves rounded up", 2, 2, {0, 1, 1, 1}, {1}},
        {"2x2 of 0 and 255", 2, 2, {0, 255, 0, 255}, {128}},
        {"blocks stay apart", 4, 2, {10, 20, 200, 200, 30, 40, 100, 100}, {25, 150}},
        {"a row halves and keeps one row", 4, 1, {0, 100, 50, 50}, {50, 50}},
        {"a column of one", 1, 2, {7, 9}, {8}},
        {"3x3 takes its centre", 3, 3, {0, 0, 0, 0, 90, 0, 0, 0, 0}, {90}},
        {"5 wide: the centres fall at 0.75 and 3.25", 5, 1, {0, 100, 0, 200, 0}, {75, 150}},
        {"1x1 stays", 1, 1, {42}, {42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> in = grey(c.in), out{1, 2, 3};
        render::next_mip_level(in.data(), c.w, c.h, out);
        EXPECT_EQ(out, grey(c.out));
    }
}

TEST(MipChain, ChannelsStayApart) {
    const std::vector<uint8_t> in = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 255, 255, 255, 0};
    std::vector<uint8_t> out;
    render::next_mip_level(in.data(), 2, 2, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{128, 128, 128, 128}));
}

}  // namespace
