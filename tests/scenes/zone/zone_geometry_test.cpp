/*
 * Checks the geometry computed from a zone model, with no world or physics involved: solid boxes,
 * render meshes, navigation triangles, volume boxes and door placements. All tests read one parsed
 * model that they cannot change, so their order does not matter. Points probed in the solids show
 * where walls, slabs and steps are and where openings were cut, and later tests use the list of
 * solids as the measure for steps and triangle counts. The expected numbers follow from the sizes
 * of the two houses in the test zone.
 */
#include <gtest/gtest.h>

#include "scenes/zone/test_zone_text.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_loader.h"

namespace aranea::zone {
namespace {

// Parsed once, on first use, and handed out as const so that no test can alter what the next one
// sees.
const ZoneModel& zone() {
    static ZoneModel z = load_zone(test::test_zone_text()).value();
    return z;
}

// Comparisons are strict, so a point exactly on a face belongs to neither side; probes should stay
// clear of faces. A null material accepts any solid.
bool solid_at(const std::vector<ZoneSolid>& solids, const glm::vec3& p, const char* material = nullptr) {
    for (const ZoneSolid& s : solids)
        if (glm::all(glm::greaterThan(p, s.min)) && glm::all(glm::lessThan(p, s.max)) &&
            (!material || s.material == material))
            return true;
    return false;
}

// The name becomes part of the gtest case name, so it must be unique and made of letters, digits
// or underscores.
struct Probe {
    const char* name;
    glm::vec3 p;
    bool solid;
    // With a material set, an expected false means only that no solid of that material is there.
    // That is how the stair holes are checked: no floor slab at that point, whatever else may be.
    const char* material;
};

class ZoneSolidsTest : public ::testing::TestWithParam<Probe> {};

TEST_P(ZoneSolidsTest, OpeningsAreCutAndWallsStand) {
    // Static, so the solids are computed for the first probe and reused by the rest.
    static const auto solids = zone_solids(zone());
    const Probe& c = GetParam();
    EXPECT_EQ(solid_at(solids, c.p, c.material), c.solid);
}

// casa1: x -8..8, z -6..6, walls 0.3, floors at -3, 0, 3, 6, roof under 9.
// casa2: x 17..27, z -5..5, floors at 0 and 3.
INSTANTIATE_TEST_SUITE_P(
    Probes, ZoneSolidsTest,
    ::testing::Values(
        Probe{"PadlockedDoorway", {7.85f, 1.1f, 0}, false, nullptr},
        Probe{"WallBesideDoorway", {7.85f, 1.1f, 1.0f}, true, "wall"},
        Probe{"WallAboveDoorway", {7.85f, 2.5f, 0}, true, "wall"},
        Probe{"WestDoorway", {-7.85f, 1.0f, 0}, false, nullptr},
        Probe{"WindowFloor1", {-3, 4.6f, 5.85f}, false, nullptr},
        Probe{"UnderWindowFloor1", {-3, 3.5f, 5.85f}, true, "wall"},
        Probe{"SmallWindowGroundFloor", {6.5f, 1.7f, -5.85f}, false, nullptr},
        Probe{"FalseDoorWallStays", {22, 1.1f, 4.85f}, true, "wall"},
        Probe{"Casa2WestOpening", {17.15f, 1.1f, 0}, false, nullptr},
        Probe{"InnerWall", {22, 1.1f, 1.5f}, true, "wall"},
        Probe{"InnerWallDoorway", {20, 1.1f, 1.5f}, false, nullptr},
        Probe{"BasementWallBelowGround", {0, -1.5f, -5.85f}, true, "wall"},
        Probe{"GroundFloorSlab", {-4, -0.1f, 2}, true, "floor"},
        Probe{"Floor1Slab", {-4, 2.9f, 2}, true, "floor"},
        Probe{"HoleAboveBasementFlight", {-3, -0.1f, -4.7f}, false, "floor"},
        Probe{"HoleAboveFirstFlight", {3, 2.9f, -4.7f}, false, "floor"},
        Probe{"HoleAboveSecondFlight", {3, 5.9f, 4.7f}, false, "floor"},
        Probe{"FirstFlightMidStep", {3.3f, 1.3f, -4.7f}, true, "stair"},
        Probe{"AboveFirstFlightMidStep", {3.3f, 1.8f, -4.7f}, false, nullptr},
        Probe{"Roof", {0, 8.9f, 0}, true, "roof"},
        Probe{"OpenGround", {-20, -0.2f, 10}, true, "ground"},
        Probe{"NoGroundInsideCasa1Basement", {0, -0.2f, 0}, false, "ground"},
        Probe{"BasementAir", {0, -1.5f, 0}, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneGeometry, StairsRiseInEvenStepsToTheNextFloor) {
    auto solids = zone_solids(zone());
    for (const ZoneBuilding& b : zone().buildings)
        for (const ZoneStair& s : b.stairs) {
            std::vector<const ZoneSolid*> steps;
            // Steps are picked by material, owner and a bottom exactly on the lower floor. Each
            // step therefore has to be a full column standing on that floor; a floating tread
            // would not be counted.
            for (auto& sol : solids)
                if (sol.material == "stair" && sol.owner == b.name && sol.min.y == b.floor_y(s.from_floor)) {
                    // The stair's start is measured from the building's centre, so the building's
                    // position is taken off before the two are compared.
                    glm::vec2 c((sol.min.x + sol.max.x) / 2 - b.position.x, (sol.min.z + sol.max.z) / 2 - b.position.z);
                    glm::vec2 rel = c - s.start;
                    float along = glm::dot(rel, glm::vec2(s.direction));
                    // Swapping the two parts of an axis-aligned direction gives its perpendicular:
                    // (1, 0) becomes (0, 1). The absolute value makes the sign irrelevant, so this
                    // keeps steps near the flight's line and drops other flights.
                    if (along > 0 && along < s.length && std::abs(glm::dot(rel, glm::vec2(s.direction.y, s.direction.x))) < s.width)
                        steps.push_back(&sol);
                }
            ASSERT_GE(steps.size(), size_t(b.floor_height / ZoneTunables::max_step_rise)) << s.name;
            float top = -1e9f;
            std::vector<float> rises;
            // The order in which solids are listed is not relied on; sorting by top height makes
            // each difference the rise between neighbours. The first rise is measured from the
            // floor itself.
            std::sort(steps.begin(), steps.end(), [](auto* a, auto* c) { return a->max.y < c->max.y; });
            float prev = b.floor_y(s.from_floor);
            for (auto* st : steps) {
                rises.push_back(st->max.y - prev);
                prev = st->max.y;
                top = std::max(top, st->max.y);
            }
            EXPECT_NEAR(top, b.floor_y(s.from_floor + 1), 1e-4f) << s.name;
            for (float r : rises) {
                EXPECT_LE(r, ZoneTunables::max_step_rise + 1e-4f);
                // All rises must equal the first. Fifteen steps over a 3 m storey, for instance,
                // would each rise 0.2, with the last one flush with the next floor.
                EXPECT_NEAR(r, rises.front(), 1e-4f);
            }
        }
}

TEST(ZoneGeometry, MeshesHaveOutwardWindingAndOneGroupPerMaterial) {
    auto meshes = zone_meshes(zone());
    std::vector<std::string> names;
    for (const ZoneMesh& m : meshes) {
        names.push_back(m.material);
        // The vertex arrays run in parallel, so their sizes are asserted before anything is
        // indexed.
        ASSERT_EQ(m.positions.size(), m.normals.size());
        ASSERT_EQ(m.positions.size(), m.uvs.size());
        ASSERT_EQ(m.positions.size(), m.colors.size());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        EXPECT_EQ(m.colors.front(), zone().material_color(m.material));
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.positions.size());
            glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
            // The cross product of two edges points out of the side from which the corners run
            // anticlockwise: edges along x and y give z. Its length is checked first, because a
            // triangle without area has no direction to normalise.
            glm::vec3 n = glm::cross(b - a, c - a);
            ASSERT_GT(glm::length(n), 0.0f);
            EXPECT_GT(glm::dot(glm::normalize(n), m.normals[m.indices[i]]), 0.999f);
        }
    }
    // The order of the groups is checked as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"ground", "floor", "stair", "wall", "roof"}));
}

TEST(ZoneGeometry, NavigationInputCoversEverySolid) {
    auto solids = zone_solids(zone());
    auto g = zone_nav_geometry(zone());
    // A box has six faces of two triangles each, hence twelve per solid, and just the two of its
    // top face up. Ten solids would give 120 triangles with 20 facing up.
    EXPECT_EQ(g.triangle_count(), solids.size() * 12);
    // Walkable tops face up.
    size_t up = 0;
    for (size_t i = 0; i < g.indices.size(); i += 3) {
        glm::vec3 a = g.vertices[g.indices[i]], b = g.vertices[g.indices[i + 1]], c = g.vertices[g.indices[i + 2]];
        if (glm::normalize(glm::cross(b - a, c - a)).y > 0.99f) ++up;
    }
    EXPECT_EQ(up, solids.size() * 2);
}

TEST(ZoneGeometry, VolumesCoverInteriorsAndTheGroundAround) {
    const ZoneBuilding& casa1 = *zone().building("casa1");
    ZoneBox3 in = inside_box(casa1);
    // The interior runs from the basement floor at -3 to the roof's underside at 8.8, which is 0.2
    // below its top. The width is 16 less two walls of 0.3, so 15.4.
    EXPECT_NEAR(in.centre.y - in.size.y / 2, -3.0f, 1e-4f);
    EXPECT_NEAR(in.centre.y + in.size.y / 2, 8.8f, 1e-4f);
    EXPECT_NEAR(in.size.x, 15.4f, 1e-4f);
    auto out = outside_boxes(zone());
    ASSERT_FALSE(out.empty());
    float area = 0;
    for (auto& b : out) {
        area += b.size.x * b.size.z;
        for (auto& bld : zone().buildings) {  // no part reaches into a footprint
            glm::vec2 lo(b.centre.x - b.size.x / 2, b.centre.z - b.size.z / 2), hi = lo + glm::vec2(b.size.x, b.size.z);
            glm::vec2 blo = glm::vec2(bld.position.x, bld.position.z) - bld.size / 2.0f, bhi = blo + bld.size;
            // Two rectangles overlap only when they do so on both axes. The slack of 1e-4 lets an
            // outside box share an edge with a house. The second component of these vectors holds
            // world z.
            EXPECT_FALSE(lo.x < bhi.x - 1e-4f && blo.x < hi.x - 1e-4f && lo.y < bhi.y - 1e-4f && blo.y < hi.y - 1e-4f);
        }
    }
    float ground = (zone().ground_max.x - zone().ground_min.x) * (zone().ground_max.y - zone().ground_min.y);
    // The boxes must add up to the ground less both footprints, 192 and 100. Boxes lapping over
    // each other, or a strip left uncovered, would shift the sum.
    EXPECT_NEAR(area, ground - 16 * 12 - 10 * 10, 1e-2f);
}

TEST(ZoneGeometry, DoorsFaceOutOfTheirWalls) {
    const ZoneBuilding& casa1 = *zone().building("casa1");
    const ZoneBuilding& casa2 = *zone().building("casa2");
    DoorPlacement east = place_door(casa1, casa1.doors[0]);
    EXPECT_NEAR(east.position.x, 7.85f, 1e-4f);
    // Yaw 0 faces north (+z) and 90 faces east (+x), so (sin yaw, cos yaw) in x and z points out
    // of the wall.
    EXPECT_EQ(east.yaw, 90.0f);
    DoorPlacement west = place_door(casa1, casa1.doors[1]);
    EXPECT_NEAR(west.position.x, -7.85f, 1e-4f);
    EXPECT_EQ(west.yaw, -90.0f);
    DoorPlacement fake = place_door(casa2, casa2.doors[1]);
    // The wall behind a false door is not cut, so the door has to sit outside the face at z = 5
    // and not in the wall's middle like the others.
    EXPECT_GT(fake.position.z, 5.0f);  // in front of the north wall's face
    EXPECT_EQ(fake.yaw, 0.0f);
    DoorPlacement south = place_door(casa2, casa2.doors[0]);
    // casa2 is centred on x = 22, so this door stands 3 along the wall from its middle.
    EXPECT_NEAR(south.position.x, 25.0f, 1e-4f);
    EXPECT_EQ(south.yaw, 180.0f);
}

}  // namespace
}  // namespace aranea::zone
