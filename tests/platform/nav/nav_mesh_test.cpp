#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/test_zone.h"

namespace aranea::nav {
namespace {

using test::test_geometry;
using test::test_mesh;
using test::test_zone;

// Points of casa1 (footprint centred at the origin, floors 3 m apart, -1..2).
const glm::vec3 ground_floor(-4, 0, 2);
const glm::vec3 second_floor(5, 6, 2);
const glm::vec3 basement(3, -3, 2);
const glm::vec3 outside_start(-15, 0, -15);

struct PathCase {
    const char* name;
    glm::vec3 from, to;
    // Only levels in between are listed, as the checks on the path's two ends cover the others.
    // From the basement to the top these are 0 and 3.
    std::vector<float> levels_crossed;  // floor heights the path must touch on the way
};

class NavPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(NavPathTest, ReachesTargetOverTheStairs) {
    const PathCase& c = GetParam();
    auto path = test_mesh()->find_path(c.from, c.to);
    ASSERT_TRUE(path.is_ok()) << path.why();
    ASSERT_TRUE(path->complete);
    // The corners include both ends, so two is the least a path can have. The ends are points on
    // the mesh near the ones asked for, hence the 0.35 m of slack.
    ASSERT_GE(path->corners.size(), 2u);
    EXPECT_LT(glm::distance(path->corners.back(), c.to), 0.35f);
    EXPECT_LT(glm::distance(path->corners.front(), c.from), 0.35f);
    for (float y : c.levels_crossed) {
        bool touched = false;
        // Looks at corners only, not at the stretches between them: a corner at 3.2 counts for the
        // floor at 3, while one at 3.4 doesn't.
        for (auto& p : path->corners) touched |= std::abs(p.y - y) < 0.3f;
        EXPECT_TRUE(touched) << "path never stands on the floor at y=" << y;
    }
    // No shortcut through slabs: a path is at least as long as the climb plus the plan distance.
    float climb = std::abs(c.to.y - c.from.y);
    // Only half the plan distance is added. From (-4, 0, 2) to (5, 6, 2) this asks for 6 + 4.5 =
    // 10.5 m, just under the straight line of about 10.8 m.
    EXPECT_GE(path->length(), climb + 0.5f * glm::distance(glm::vec2(c.from.x, c.from.z), glm::vec2(c.to.x, c.to.z)));
}

INSTANTIATE_TEST_SUITE_P(
    Zone, NavPathTest,
    ::testing::Values(PathCase{"TwoFloorsUp", ground_floor, second_floor, {3.0f}},
                      PathCase{"BelowGround", ground_floor, basement, {}},
                      PathCase{"BasementToTop", basement, second_floor, {0.0f, 3.0f}},
                      PathCase{"OutsideIn", outside_start, ground_floor, {}},
                      PathCase{"OtherBuildingUpstairs", outside_start, glm::vec3(24, 3, 2), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NavMesh, UnreachableGoalGivesPartialPath) {
    // The roof of casa1 is walkable but no stair leads there.
    auto path = test_mesh()->find_path(ground_floor, glm::vec3(0, 9.0f, 0));
    // A goal that can't be reached isn't an error: the call succeeds, complete is false and the
    // path ends where the way does. A last corner below 8 m shows that it stopped short of the
    // roof at 9 m.
    ASSERT_TRUE(path.is_ok()) << path.why();
    EXPECT_FALSE(path->complete);
    EXPECT_LT(path->corners.back().y, 8.0f);
}

TEST(NavMesh, PathEndsOffTheMeshFail) {
    // Unlike the roof, these points have no mesh near them at all, and then the call itself fails,
    // whether it is the goal or the start.
    EXPECT_FALSE(test_mesh()->find_path(ground_floor, glm::vec3(0, 50, 0)).is_ok());
    EXPECT_FALSE(test_mesh()->find_path(glm::vec3(500, 0, 0), ground_floor).is_ok());
}

TEST(NavMesh, SamplePositionSnapsToTheNearestFloor) {
    // The y is the expected floor height and is read only for cases with found set.
    struct Case { glm::vec3 p; float max; bool found; float y; };
    const Case cases[] = {
        {{-4, 3.4f, 2}, 1.0f, true, 3.0f},    // just above floor 1
        {{-4, 0.3f, 2}, 1.0f, true, 0.0f},    // just above the ground floor
        {{3, -2.6f, 2}, 1.0f, true, -3.0f},   // basement
        {{-20, 0.5f, 10}, 1.0f, true, 0.0f},  // open ground
        {{-20, 4.0f, 10}, 1.0f, false, 0},    // too high above the ground
        {{-4, 0.3f, 2}, 0.0f, false, 0},      // no search distance
    };
    for (const Case& c : cases) {
        auto s = test_mesh()->sample_position(c.p, c.max);
        ASSERT_EQ(s.has_value(), c.found) << c.p.x << "," << c.p.y << "," << c.p.z;
        // Only cases that expect no floor get past the check above without a value, since a
        // mismatch ends the test there.
        if (!s) continue;
        EXPECT_NEAR(s->y, c.y, 0.25f);
        // The limit applies to the full 3D distance. The point at y = 3.4 snaps down by 0.4 m,
        // within its limit of 1.
        EXPECT_LE(glm::distance(*s, c.p), c.max);
    }
}

TEST(NavMesh, RaycastStopsAtWallsAndCrossesOpenGround) {
    // Toward casa1's south wall from outside: stops before the wall face at z = -6.
    auto wall = test_mesh()->raycast({-3, 0, -15}, {-3, 0, 0});
    ASSERT_TRUE(wall.has_value());
    EXPECT_TRUE(wall->hit);
    EXPECT_LT(wall->point.z, -6.0f);
    // The hit may lie up to 1.5 m before the wall face, because the walkable surface ends ahead of
    // the wall itself.
    EXPECT_GT(wall->point.z, -7.5f);
    // The wall runs along x, so its normal must point almost wholly along z; the sign is left
    // open.
    EXPECT_GT(std::abs(wall->normal.z), 0.9f);
    // Across open ground.
    auto open = test_mesh()->raycast({-30, 0, -20}, {-30, 0, 20});
    ASSERT_TRUE(open.has_value());
    EXPECT_FALSE(open->hit);
    // A fraction of 1 means that the ray covered its whole 40 m.
    EXPECT_FLOAT_EQ(open->fraction, 1.0f);
    // No value at all means that the ray has no start on the mesh, which differs from a ray that
    // runs its course and hits nothing.
    EXPECT_FALSE(test_mesh()->raycast({0, 40, 0}, {1, 40, 0}).has_value());
}

TEST(NavMesh, BuildRejectsBadInput) {
    EXPECT_FALSE(NavMesh::build(NavGeometry{}).is_ok());
    NavGeometry wall_only;  // one vertical quad: nothing to stand on
    // The two triangles make an upright 5 by 3 m rectangle in the plane z = 0. The input is well
    // formed, but no part of it can be stood on.
    wall_only.add_triangle({0, 0, 0}, {0, 3, 0}, {5, 3, 0});
    wall_only.add_triangle({0, 0, 0}, {5, 3, 0}, {5, 0, 0});
    auto r = NavMesh::build(wall_only);
    EXPECT_FALSE(r.is_ok());
    NavGeometry bad_index;
    bad_index.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Index 7 points past the three vertices, so the build must refuse it and not read a vertex
    // there.
    bad_index.indices = {0, 2, 7};
    EXPECT_FALSE(NavMesh::build(bad_index).is_ok());
}

// ---- the cache ----

class NavCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One flat folder: a case name of a parameterised test holds a '/'.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() / ("aranea-navcache-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        // The level isn't looked at, so despite its name the list takes messages of all levels,
        // and an empty list means that nothing was logged.
        old_sink = core::set_log_sink([this](core::LogLevel, std::string_view, std::string_view m) {
            warnings.emplace_back(m);
        });
    }
    void TearDown() override {
        // The sink writes into a member of this fixture, so it has to be replaced before the
        // fixture is gone.
        core::set_log_sink(old_sink);
        std::filesystem::remove_all(dir);
    }
    // A failed load fails the test but still returns, with null, so callers assert on the pointer
    // before they use it.
    std::shared_ptr<NavMesh> load(const NavBuildSettings& s = {}) {
        auto r = NavMesh::load_or_build(test_geometry(), s, dir.string());
        EXPECT_TRUE(r.is_ok()) << r.why();
        return r ? r.value() : nullptr;
    }
    // The key is made from the default settings, so this names the file that load() writes without
    // arguments, not the one from load(wide).
    std::string file() const { return NavMesh::cache_path(dir.string(), NavMesh::cache_key(test_geometry(), {})); }

    // Corners are compared for exact equality: a mesh read back from the cache must give the same
    // floats as the built one. A failed ASSERT leaves only this helper, and the calling test goes
    // on.
    static void expect_same_paths(const NavMesh& a, const NavMesh& b) {
        const glm::vec3 ends[][2] = {{ground_floor, second_floor}, {ground_floor, basement},
                                     {outside_start, glm::vec3(24, 3, 2)}, {basement, outside_start}};
        for (auto& e : ends) {
            auto pa = a.find_path(e[0], e[1]);
            auto pb = b.find_path(e[0], e[1]);
            ASSERT_TRUE(pa.is_ok() && pb.is_ok());
            ASSERT_EQ(pa->corners.size(), pb->corners.size());
            for (size_t i = 0; i < pa->corners.size(); ++i) EXPECT_EQ(pa->corners[i], pb->corners[i]);
        }
    }

    std::filesystem::path dir;
    core::LogSink old_sink;
    std::vector<std::string> warnings;
};

TEST_F(NavCacheTest, SecondLoadReadsTheCacheAndGivesTheSamePaths) {
    auto first = load();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->loaded_from_cache());
    ASSERT_TRUE(core::file_exists(file()));
    auto second = load();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->loaded_from_cache());
    EXPECT_EQ(first->polygon_count(), second->polygon_count());
    expect_same_paths(*first, *second);
    // Also compared with a mesh that never went near the cache, so the two loads can't merely
    // agree on the same wrong result.
    expect_same_paths(*test_mesh(), *second);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(NavCacheTest, OtherSettingsOrGeometryUseAnotherFile) {
    NavBuildSettings wide;
    wide.agent_radius = 0.6f;
    EXPECT_NE(NavMesh::cache_key(test_geometry(), {}), NavMesh::cache_key(test_geometry(), wide));
    // A copy, because the shared geometry must stay as it is for other tests. Moving a single
    // vertex by 1 cm is enough to need another key.
    NavGeometry moved = test_geometry();
    moved.vertices[0].x += 0.01f;
    EXPECT_NE(NavMesh::cache_key(test_geometry(), {}), NavMesh::cache_key(moved, {}));
    // Puts the file for the default settings in place first, so the load below would have
    // something to pick up by mistake.
    ASSERT_TRUE(load());
    auto other = load(wide);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->loaded_from_cache());
}

// Each damage is applied to a good cache file; the next load must rebuild, warn, and leave a
// good file behind.
struct Damage {
    const char* name;
    // A plain function pointer, so the lambdas given for it can't capture anything. They edit the
    // file's bytes in place.
    void (*apply)(std::string& bytes);
};

class NavCacheDamageTest : public NavCacheTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(NavCacheDamageTest, DamagedCacheIsRebuiltNeverTrusted) {
    auto good = load();
    ASSERT_TRUE(good);
    auto bytes = core::read_file(file());
    ASSERT_TRUE(bytes);
    GetParam().apply(*bytes);
    ASSERT_TRUE(core::write_file_atomic(file(), *bytes).is_ok());

    auto rebuilt = load();
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->loaded_from_cache());
    EXPECT_FALSE(warnings.empty());
    expect_same_paths(*good, *rebuilt);
    // The third load shows that the rebuild also replaced the damaged file. Had it only passed
    // over it, this load would rebuild as well.
    auto again = load();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->loaded_from_cache());
}

// The package's prebuilt meshes (made at build time) come first: a good one is used without
// building or writing the data directory's cache; a damaged one is never trusted.
class NavPackageTest : public NavCacheTest {
protected:
    void SetUp() override {
        NavCacheTest::SetUp();
        old_root = core::Package::root();
        package = dir / "package";
        core::Package::set_root(package.string());
        // What the build-time tool does: build once, ship the file under nav/.
        auto made = NavMesh::load_or_build(test_geometry(), {}, (dir / "bake").string());
        ASSERT_TRUE(made.is_ok()) << made.why();
        std::filesystem::create_directories(package / "nav");
        std::filesystem::copy_file(NavMesh::cache_path((dir / "bake").string(), key()), shipped());
    }
    void TearDown() override {
        core::Package::set_root(old_root);
        NavCacheTest::TearDown();
    }
    static uint64_t key() { return NavMesh::cache_key(test_geometry(), {}); }
    std::string shipped() const { return (package / NavMesh::packaged_path(key())).string(); }
    std::string old_root;
    std::filesystem::path package;
};

TEST_F(NavPackageTest, APackagedMeshIsUsedWithoutBuildingOrWritingTheCache) {
    auto m = load();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->loaded_from_package());
    EXPECT_TRUE(m->loaded_from_cache());
    EXPECT_FALSE(core::file_exists(file())) << "nothing built, nothing written";
    expect_same_paths(*test_mesh(), *m);
    EXPECT_TRUE(warnings.empty());
    // Another geometry (a zone changed since the package was made) finds no mesh of its key.
    NavBuildSettings wide;
    wide.agent_radius = 0.6f;
    auto other = load(wide);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->loaded_from_package());
    EXPECT_FALSE(other->loaded_from_cache());
}

class NavPackageDamageTest : public NavPackageTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(NavPackageDamageTest, ADamagedPackagedMeshIsIgnoredAndBuilt) {
    auto bytes = core::read_file(shipped());
    ASSERT_TRUE(bytes);
    GetParam().apply(*bytes);
    ASSERT_TRUE(core::write_file_atomic(shipped(), *bytes).is_ok());
    auto m = load();
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->loaded_from_package());
    EXPECT_FALSE(m->loaded_from_cache());
    EXPECT_FALSE(warnings.empty());
    EXPECT_TRUE(core::file_exists(file())) << "built and kept in the data directory";
    expect_same_paths(*test_mesh(), *m);
}

INSTANTIATE_TEST_SUITE_P(
    Package, NavPackageDamageTest,
    ::testing::Values(
        Damage{"FlippedBodyByte", [](std::string& b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x5a); }},
        Damage{"Truncated", [](std::string& b) { b.resize(b.size() * 2 / 3); }},
        Damage{"WrongKey", [](std::string& b) { b[9] = char(b[9] + 1); }},
        Damage{"Empty", [](std::string& b) { b.clear(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The edits by XOR with a non-zero value and by adding one change their byte whatever it held, so
// those cases can't leave the file intact by chance.
INSTANTIATE_TEST_SUITE_P(
    Cache, NavCacheDamageTest,
    ::testing::Values(
        Damage{"FlippedBodyByte", [](std::string& b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x5a); }},
        Damage{"Truncated", [](std::string& b) { b.resize(b.size() * 2 / 3); }},
        Damage{"HeaderOnly", [](std::string& b) { b.resize(24); }},
        Damage{"Empty", [](std::string& b) { b.clear(); }},
        Damage{"WrongMagic", [](std::string& b) { b[0] = 'X'; }},
        Damage{"WrongKey", [](std::string& b) { b[9] = char(b[9] + 1); }},
        Damage{"GarbageTail", [](std::string& b) { b += "extra bytes"; }},
        // The first byte of the mesh data itself.
        Damage{"BodyMagic", [](std::string& b) { b[32] = char(b[32] ^ 0xff); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aranea::nav
