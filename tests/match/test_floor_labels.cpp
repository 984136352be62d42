// Floor labels of the map view.
#include <gtest/gtest.h>

#include "match/director_base.h"
#include "match/floor_labels.h"

using namespace aranea::match;

TEST(FloorLabels, StrictBoundsAndTheLastMatchingFloorWins) {
    std::array<glm::vec2, 5> f{};
    f[0] = {-0.5f, 2.5f};
    f[1] = {2.5f, 5.5f};
    f[2] = {2.0f, 3.0f};  // overlaps both: the later floor wins
    struct Case { float h; int count; int floor; };
    for (Case c : {Case{1.0f, 3, 0}, Case{2.5f, 3, 2}, Case{2.5f, 2, -1}, Case{-0.5f, 3, -1}, Case{4.0f, 3, 1},
                   Case{0.0f, 0, -1}, Case{0.0f, 5, 0}}) {
        EXPECT_EQ(floor_of(c.h, f, c.count), c.floor) << "height " << c.h << " over " << c.count;
    }
    // Empty slots (0, 0) never hold a height.
    EXPECT_EQ(floor_of(0.0f, std::array<glm::vec2, 5>{}, 5), -1);
}

TEST(FloorLabels, LabelsPerZone) {
    EXPECT_EQ(floors_tested(1), 4);
    EXPECT_EQ(floors_tested(2), 2);
    EXPECT_EQ(floor_label(1, 3), "Level 4");
    EXPECT_EQ(floor_label(5, 2), "Level -1");
    EXPECT_EQ(floor_label(5, 4), "Level -3");
    EXPECT_EQ(floor_label(2, -1), "");
    std::array<glm::vec2, 5> f{};
    f[0] = {-0.5f, 2.5f};
    EXPECT_EQ(medkit_label(1, 1.0f, f), "Level 1");
    EXPECT_EQ(medkit_label(2, 3.0f, f), "Level 2");
}

TEST(FigureFormats, HalvesRoundUpAndDecimalsStayShort) {
    EXPECT_EQ(round_half_up(57.5f), 58);
    EXPECT_EQ(round_half_up(99.49f), 99);
    EXPECT_EQ(round_half_up(0.5f), 1);
    EXPECT_EQ(shortest_decimal(57.5f), "57.5");
    EXPECT_EQ(shortest_decimal(100.0f), "100");
    EXPECT_EQ(shortest_decimal(58.5f), "58.5");
}
