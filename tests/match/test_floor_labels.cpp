// Floor labels of the map view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "match/director_base.h"
#include "match/floor_labels.h"
#include "match/tables/level_table.h"
#include "platform/core/files.h"

using namespace aranea::match;

// Both ends of an interval are excluded. Height 2.5 is the shared edge of f[0] and f[1], so
// neither holds it, while f[2], from 2 to 3, does. With a count of 2 that slot is not looked at
// and the answer is -1.
TEST(FloorLabels, StrictBoundsAndTheLastMatchingFloorWins) {
    std::array<glm::vec2, 5> f{};
    f[0] = {-0.5f, 2.5f};
    f[1] = {2.5f, 5.5f};
    f[2] = {2.0f, 3.0f};  // overlaps both: the later floor wins
    struct Case { float h; int count; int floor; };
    // A count of 0 gives -1. A count of 5 takes in the two unset slots, and height 0 still reads
    // floor 0 because 0 is not strictly between 0 and 0.
    for (Case c : {Case{1.0f, 3, 0}, Case{2.5f, 3, 2}, Case{2.5f, 2, -1}, Case{-0.5f, 3, -1}, Case{4.0f, 3, 1},
                   Case{0.0f, 0, -1}, Case{0.0f, 5, 0}}) {
        EXPECT_EQ(floor_of(c.h, f, c.count), c.floor) << "height " << c.h << " over " << c.count;
    }
    // Empty slots (0, 0) never hold a height.
    EXPECT_EQ(floor_of(0.0f, std::array<glm::vec2, 5>{}, 5), -1);
}

TEST(FloorLabels, GroundFloorFirstThenUpThenBasementsDown) {
    struct Case { int zone; std::vector<std::string> labels; };
    // A label's position is its floor index, so the order matters: in zone 5 index 2 is already
    // the first basement. Numbering jumps from 1 to -1; there is no level 0.
    const Case cases[] = {
        {1, {"Level 1", "Level 2", "Level 3", "Level -1"}},
        {2, {"Level 1", "Level 2", "Level -1"}},
        {3, {"Level 1", "Level 2", "Level 3", "Level 4", "Level -1"}},
        {4, {"Level 1", "Level 2", "Level -1"}},
        {5, {"Level 1", "Level 2", "Level -1", "Level -2", "Level -3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("zone " + std::to_string(c.zone));
        ASSERT_EQ(floors_tested(c.zone), int(c.labels.size()));
        for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(floor_label(c.zone, int(i)), c.labels[i]);
        EXPECT_EQ(floor_label(c.zone, -1), "");
        EXPECT_EQ(floor_label(c.zone, int(c.labels.size())), "") << "a floor the zone does not test";
    }
    EXPECT_EQ(floors_tested(6), 0);
}

TEST(FloorLabels, TheMedkitReadsItsOwnFloor) {
    std::array<glm::vec2, 5> f{};
    f[0] = {-0.5f, 2.5f};
    f[1] = {2.5f, 5.5f};
    f[2] = {5.5f, 8.5f};
    f[3] = {-3.5f, -0.5f};
    struct Case { float h; const char* label; };
    // Height 20 lies above the top bound 8.5 and -20 below the lowest, -3.5, so no interval holds
    // them. The medkit then still gets a label, Level 2 or Level 1, instead of the empty text
    // floor_label gives for -1.
    for (Case c : {Case{0.0f, "Level 1"}, Case{3.0f, "Level 2"}, Case{6.0f, "Level 3"}, Case{-3.0f, "Level -1"},
                   Case{20.0f, "Level 2"}, Case{-20.0f, "Level 1"}})
        EXPECT_EQ(medkit_label(1, c.h, f), c.label) << "height " << c.h;
}

// The shipped tables against the labels: whatever stands on a floor's surface reads that floor,
// the ground floor reads "Level 1" and a basement a level below ground.
TEST(FloorLabels, ShippedTablesReadRightOnEveryFloor) {
    struct Table { const char* file; int zones; };
    for (Table tb : {Table{"local.csv", 2}, Table{"juego.csv", 5}}) {
        auto text = aranea::core::read_file(std::string(ARANEA_ASSET_SOURCE) + "/tables/" + tb.file);
        ASSERT_TRUE(text) << tb.file;
        for (int zone = 1; zone <= tb.zones; ++zone) {
            SCOPED_TRACE(std::string(tb.file) + " zone " + std::to_string(zone));
            const LevelTable t = leertablas(*text, std::to_string(zone));
            ASSERT_EQ(t.num_pisos, floors_tested(zone));
            EXPECT_EQ(floor_label(zone, floor_of(0.0f, t.lev_pisos, t.num_pisos)), "Level 1");
            EXPECT_EQ(floor_label(zone, floor_of(1.2f, t.lev_pisos, t.num_pisos)), "Level 1") << "a soldier on the ground";
            for (int i = 0; i < t.num_pisos; ++i) {
                // The surface lies 0.5 above the lower bound and storeys are 3 apart. A bound of
                // 2.5 gives surface 3, storey 1 and "Level 2"; a bound of -3.5 gives surface -3,
                // storey -1 and "Level -1", with no 1 added below ground.
                const float surface = t.lev_pisos[i].x + 0.5f;
                const int storey = int(std::lround(surface / 3.0f));
                const std::string want = storey >= 0 ? "Level " + std::to_string(storey + 1) : "Level " + std::to_string(storey);
                EXPECT_EQ(floor_label(zone, floor_of(surface, t.lev_pisos, t.num_pisos)), want) << "floor " << i;
            }
            for (const glm::vec3& p : t.pos_cofre)
                EXPECT_GE(floor_of(p.y, t.lev_pisos, t.num_pisos), 0) << "chest at height " << p.y << " has no label";
            for (int i = 0; i < t.num_botiquin; ++i) {
                const float y = t.pos_botiquin[size_t(i)].y;
                // The medkit's own height goes in unchanged, while the soldier's side adds 1.2: a
                // kit at height 0 must read like a height of 1.2.
                EXPECT_EQ(medkit_label(zone, y, t.lev_pisos), floor_label(zone, floor_of(y + 1.2f, t.lev_pisos, t.num_pisos)))
                    << "the medkit at height " << y << " reads like a soldier beside it";
            }
        }
    }
}

TEST(FigureFormats, HalvesRoundUpAndDecimalsStayShort) {
    EXPECT_EQ(round_half_up(57.5f), 58);
    EXPECT_EQ(round_half_up(99.49f), 99);
    // Rounding halves to even would give 0 here.
    EXPECT_EQ(round_half_up(0.5f), 1);
    EXPECT_EQ(shortest_decimal(57.5f), "57.5");
    EXPECT_EQ(shortest_decimal(100.0f), "100");
    EXPECT_EQ(shortest_decimal(58.5f), "58.5");
}
