#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/test_zone.h"

namespace aranea::nav {
namespace {

// Sixty ticks make one second of game time at normal scale, so the loop counts below read as
// durations: 30 is half a second, 90 is one and a half.
constexpr float frame = 1.0f / 60.0f;

class NavAgentTest : public ::testing::Test {
protected:
    // The mesh is set before any agent is spawned, so agents of this fixture need not wait for
    // one.
    void SetUp() override {
        nav = world.add_system<NavSystem>();
        nav->set_mesh(test::test_mesh());
    }
    // The object gets its position before the component is added, so the agent starts out where
    // the test wants it and not at the object's initial place. The speed is set before the first
    // tick.
    NavAgent* spawn(const glm::vec3& at, float speed = 3.5f) {
        core::Object* o = world.create("Spider1");
        o->transform().set_position(at);
        auto* a = o->add<NavAgent>();
        a->speed = speed;
        return a;
    }
    // Ticks until pred holds or seconds of game time pass; returns the time taken or -1.
    template <class F>
    float run_until(F&& pred, float seconds) {
        // The predicate is tested after each tick, so success returns at least one frame (about
        // 0.017) and can't be mistaken for the -1 of a timeout. A condition that holds before the
        // call still costs one tick.
        for (float t = 0; t < seconds; t += frame) {
            world.tick(frame);
            if (pred()) return t + frame;
        }
        return -1;
    }
    core::World world;
    NavSystem* nav = nullptr;
};

struct Trip {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    glm::vec3 to;
    float through_y;  // a height the agent must pass on its way (a floor between)
};

class NavAgentTripTest : public NavAgentTest, public ::testing::WithParamInterface<Trip> {};

TEST_P(NavAgentTripTest, WalksFromTheGroundFloorByTheStairs) {
    const Trip& trip = GetParam();
    const glm::vec3 start(-4, 0, 2);
    NavAgent* a = spawn(start);
    world.tick(frame);
    ASSERT_TRUE(a->is_on_nav_mesh());
    ASSERT_TRUE(a->set_destination(trip.to));
    bool passed = false;
    // Both start beyond any height in the zone, so the first sample replaces them.
    float lo = 1e9f, hi = -1e9f;
    float took = run_until([&] {
        glm::vec3 p = a->transform().position();
        // Sampled on each tick: at 3.5 m/s a tick covers about 0.06 m, far less than the 0.6 m
        // wide band, so a walker can't step over it between two samples.
        passed |= std::abs(p.y - trip.through_y) < 0.3f;
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
        return glm::distance(p, trip.to) < 0.5f;
    }, 90.0f);
    ASSERT_GT(took, 0) << "stuck at " << a->transform().position().x << "," << a->transform().position().y << ","
                       << a->transform().position().z;
    EXPECT_TRUE(passed);
    EXPECT_NEAR(a->transform().position().y, trip.to.y, 0.3f);
    // The walk is no faster than the top speed over the straight line allows.
    EXPECT_GT(took, glm::distance(start, trip.to) / a->speed);
    // The heights seen must span both ends of the trip. Going up to y = 6, hi has to reach 5.7 and
    // lo has to be 0.3 or less; going down to -3, lo has to reach -2.7.
    EXPECT_GE(hi, std::max(start.y, trip.to.y) - 0.3f);
    EXPECT_LE(lo, std::min(start.y, trip.to.y) + 0.3f);
    // The walk was stopped within 0.5 m of the target, so the agent's own figure gets only 0.1 m
    // of slack on top.
    EXPECT_LT(a->remaining_distance(), 0.6f);
}

INSTANTIATE_TEST_SUITE_P(Zone, NavAgentTripTest,
                         ::testing::Values(Trip{"TwoFloorsUp", {5, 6, 2}, 3.0f},
                                           Trip{"OneBelowGround", {3, -3, 2}, -1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavAgentTest, SpeedLimitsHowFarItGoesInOneSecond) {
    for (float speed : {1.2f, 2.5f, 4.0f}) {
        NavAgent* a = spawn({-30, 0, -20}, speed);
        world.tick(frame);
        // The goal is 40 m away, so even the fastest agent is still walking when the second is
        // over.
        ASSERT_TRUE(a->set_destination({-30, 0, 20}));
        glm::vec3 from = a->transform().position();
        for (int i = 0; i < 60; ++i) world.tick(frame);
        float moved = glm::distance(from, a->transform().position());
        EXPECT_LE(moved, speed * 1.0f + 0.05f) << speed;
        // The lower bound leaves room for getting up to speed from rest: at 2.5 m/s the agent must
        // cover between 1.5 and 2.55 m.
        EXPECT_GT(moved, speed * 0.6f) << speed;
        world.destroy(&a->object());
        // The tick after the destroy clears the old agent out of the crowd before the next one
        // starts from the same spot.
        world.tick(frame);
    }
}

TEST_F(NavAgentTest, SetSpeedTakesEffectWhileWalking) {
    NavAgent* a = spawn({-30, 0, -20}, 1.0f);
    world.tick(frame);
    ASSERT_TRUE(a->set_destination({-30, 0, 20}));
    for (int i = 0; i < 60; ++i) world.tick(frame);
    a->set_speed(4.0f);
    // This second is for reaching the new speed and isn't measured. The 30 ticks after it are:
    // half a second at 4 m/s gives the 2.0 m expected below.
    for (int i = 0; i < 60; ++i) world.tick(frame);
    glm::vec3 from = a->transform().position();
    for (int i = 0; i < 30; ++i) world.tick(frame);
    EXPECT_NEAR(glm::distance(from, a->transform().position()), 2.0f, 0.2f);
}

TEST_F(NavAgentTest, DisabledAgentIsPlacedWhereItsObjectWasMoved) {
    NavAgent* a = spawn({-30, 0, -20});
    world.tick(frame);
    ASSERT_TRUE(a->is_on_nav_mesh());
    a->set_enabled(false);
    // Disabling takes effect at once, with no tick in between, and a disabled agent refuses
    // destinations.
    EXPECT_FALSE(a->is_on_nav_mesh());
    EXPECT_FALSE(a->set_destination({0, 0, 0}));
    // Moved by the behaviour while off (a respawn at another point, inside, one floor up).
    a->transform().set_position({24, 3, 2});
    for (int i = 0; i < 10; ++i) world.tick(frame);
    // Compared exactly: ticks must not write to the transform of a disabled agent, or they would
    // undo a move made by other code.
    EXPECT_EQ(a->transform().position(), glm::vec3(24, 3, 2));
    a->set_enabled(true);
    // No tick has run since the agent was enabled, so set_enabled itself must place it, and on the
    // floor at y = 3 where the object now stands.
    ASSERT_TRUE(a->is_on_nav_mesh());
    world.tick(frame);
    EXPECT_LT(glm::distance(a->transform().position(), glm::vec3(24, 3, 2)), 0.3f);
    ASSERT_TRUE(a->set_destination({20, 3, 3}));
    // The returned time isn't needed, as the two checks below judge where the agent stopped.
    run_until([&] { return glm::distance(a->transform().position(), glm::vec3(20, 3, 3)) < 0.5f; }, 10.0f);
    EXPECT_NEAR(a->transform().position().y, 3.0f, 0.3f);
    EXPECT_LT(glm::distance(a->transform().position(), glm::vec3(20, 3, 3)), 0.5f);
}

TEST_F(NavAgentTest, WarpWhileEnabledTeleportsAndDropsThePath) {
    NavAgent* a = spawn({-30, 0, -20});
    world.tick(frame);
    ASSERT_TRUE(a->set_destination({-30, 0, 20}));
    for (int i = 0; i < 30; ++i) world.tick(frame);
    ASSERT_TRUE(a->warp({30, 0, 20}));
    EXPECT_FALSE(a->has_path());
    // Had the old goal survived the warp, half a second at 3.5 m/s could carry the agent about
    // 1.75 m away, well past the 0.3 m allowed here.
    for (int i = 0; i < 30; ++i) world.tick(frame);
    EXPECT_LT(glm::distance(a->transform().position(), glm::vec3(30, 0, 20)), 0.3f);
    // Off the mesh: the object goes there but the agent is not placed.
    EXPECT_FALSE(a->warp({0, 40, 0}));
    EXPECT_FALSE(a->is_on_nav_mesh());
}

TEST_F(NavAgentTest, SteeringTargetIsTheNextCornerAndRotationIsLeftAlone) {
    // From the open ground to inside casa1 through the west doorway: the first corner lies
    // short of the destination, around the building's corner.
    NavAgent* a = spawn({-15, 0, -15});
    // A turn given before the walk. This test leaves update_rotation alone, so exactly this
    // rotation must still be there at the end.
    a->transform().set_euler_angles({0, 30, 0});
    const glm::quat before = a->transform().rotation();
    world.tick(frame);
    const glm::vec3 dest(-4, 0, 2);
    ASSERT_TRUE(a->set_destination(dest));
    // Waits for real movement as well as for the path, because the velocity is normalised below
    // and a zero vector has no direction.
    run_until([&] { return !a->path_pending() && glm::length(a->velocity()) > 0.5f; }, 2.0f);
    ASSERT_TRUE(a->has_path());
    glm::vec3 corner = a->steering_target();
    EXPECT_GT(glm::distance(corner, dest), 1.0f);
    // A path asked of the mesh directly, from where the agent stands now, serves as the reference.
    // Its corners[0] is the start, so corners[1] is the next corner; needing at least three
    // corners makes sure that this isn't already the destination.
    auto path = test::test_mesh()->find_path(a->transform().position(), dest);
    ASSERT_TRUE(path.is_ok());
    ASSERT_GE(path->corners.size(), 3u);
    EXPECT_LT(glm::distance(corner, path->corners[1]), 0.6f);
    // The agent heads for its corner.
    glm::vec3 v = a->velocity(), to = corner - a->transform().position();
    // Only the ground plane is compared. A dot product above 0.8 allows about 37 degrees between
    // the heading and the corner.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(v.x, v.z)), glm::normalize(glm::vec2(to.x, to.z))), 0.8f);
    // The path bends, so the length left along it must exceed the straight line to the goal.
    EXPECT_GT(a->remaining_distance(), glm::distance(a->transform().position(), dest));
    for (int i = 0; i < 60; ++i) world.tick(frame);
    EXPECT_EQ(a->transform().rotation(), before);
}

TEST_F(NavAgentTest, UpdateRotationTurnsTowardTheWalk) {
    NavAgent* a = spawn({-30, 0, -20});
    a->update_rotation = true;
    world.tick(frame);
    ASSERT_TRUE(a->set_destination({-20, 0, -20}));  // due +x
    for (int i = 0; i < 90; ++i) world.tick(frame);
    // An x above 0.95 means within about 18 degrees of the walking direction. At the default speed
    // 90 ticks cover at most 5.25 m of the 10 m, so the agent is still under way.
    EXPECT_GT(a->transform().forward().x, 0.95f);
}

TEST_F(NavAgentTest, FrozenGameSpeedFreezesAgents) {
    NavAgent* a = spawn({-30, 0, -20});
    world.tick(frame);
    ASSERT_TRUE(a->set_destination({-30, 0, 20}));
    // The scale drops to zero only after the destination was accepted, so nothing but the frozen
    // time holds the agent back. The position is then compared exactly.
    world.time().set_scale(0);
    glm::vec3 from = a->transform().position();
    for (int i = 0; i < 30; ++i) world.tick(frame);
    EXPECT_EQ(a->transform().position(), from);
}

TEST_F(NavAgentTest, AgentsAvoidEachOther) {
    NavAgent* a = spawn({-30, 0, 0});
    NavAgent* b = spawn({-20, 0, 0});
    world.tick(frame);
    // The two swap places along one line, so without avoidance they would meet head-on halfway.
    ASSERT_TRUE(a->set_destination({-20, 0, 0}));
    ASSERT_TRUE(b->set_destination({-30, 0, 0}));
    float closest = 1e9f;
    // Five seconds: 10 m at 3.5 m/s takes about 2.9 s, which leaves some two seconds for walking
    // around each other.
    for (int i = 0; i < 300; ++i) {
        world.tick(frame);
        closest = std::min(closest, glm::distance(a->transform().position(), b->transform().position()));
    }
    EXPECT_GT(closest, a->radius);  // they passed without overlapping much
    EXPECT_LT(glm::distance(a->transform().position(), glm::vec3(-20, 0, 0)), 1.0f);
}

// Avoidance must notice another agent early enough, and its sampling find a way round, that
// fast or wide agents meeting head-on or across each other's way pass without touching.
struct Meeting {
    const char* name;
    float speed, radius;
    glm::vec3 a_from, a_to, b_from, b_to;
};

class NavAgentMeetingTest : public NavAgentTest, public ::testing::WithParamInterface<Meeting> {};

TEST_P(NavAgentMeetingTest, PassWithoutTouching) {
    const Meeting& m = GetParam();
    NavAgent* a = spawn(m.a_from, m.speed);
    NavAgent* b = spawn(m.b_from, m.speed);
    a->radius = b->radius = m.radius;
    world.tick(frame);
    ASSERT_TRUE(a->set_destination(m.a_to));
    ASSERT_TRUE(b->set_destination(m.b_to));
    float closest = 1e9f;
    for (int i = 0; i < 600; ++i) {
        world.tick(frame);
        closest = std::min(closest, glm::distance(a->transform().position(), b->transform().position()));
    }
    // Touching (2 radii) is what the collision push alone keeps; avoidance keeps a gap.
    EXPECT_GT(closest, 2.0f * m.radius + 0.05f);
    EXPECT_LT(glm::distance(a->transform().position(), m.a_to), 1.0f);
    EXPECT_LT(glm::distance(b->transform().position(), m.b_to), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    OpenGround, NavAgentMeetingTest,
    ::testing::Values(Meeting{"HeadOnWalking", 2.5f, 0.45f, {-30, 0, 0}, {-18, 0, 0}, {-18, 0, 0}, {-30, 0, 0}},
                      Meeting{"HeadOnRunning", 6.0f, 0.45f, {-32, 0, 0}, {-16, 0, 0}, {-16, 0, 0}, {-32, 0, 0}},
                      Meeting{"HeadOnWide", 3.5f, 0.7f, {-30, 0, 0}, {-18, 0, 0}, {-18, 0, 0}, {-30, 0, 0}},
                      Meeting{"Crossing", 4.0f, 0.45f, {-30, 0, -6}, {-18, 0, 6}, {-30, 0, 6}, {-18, 0, -6}}),
    [](const auto& info) { return std::string(info.param.name); });

// Agents amid a pack sample fewer velocities; two packs meeting head-on must still pass
// through each other as they do when every agent samples the full pattern.
struct PackSampling {
    const char* name;
    int busy, crowded;  // NavCrowdSettings neighbour counts
};

class NavPackMeetingTest : public ::testing::TestWithParam<PackSampling> {};

TEST_P(NavPackMeetingTest, TwoPacksMeetingHeadOnPassAndArrive) {
    NavCrowdSettings settings;
    settings.busy_neighbours = GetParam().busy;
    settings.crowded_neighbours = GetParam().crowded;
    core::World world;
    NavSystem* nav = world.add_system<NavSystem>(settings);
    nav->set_mesh(test::test_mesh());
    std::vector<NavAgent*> agents;
    std::vector<glm::vec3> goals;
    for (float z : {-1.5f, -0.5f, 0.5f, 1.5f})
        for (float x : {-30.0f, -18.0f}) {
            core::Object* o = world.create("Spider1");
            o->transform().set_position({x, 0, z});
            agents.push_back(o->add<NavAgent>());
            goals.push_back({x < -20 ? -18.0f : -30.0f, 0, z});
        }
    world.tick(frame);
    for (size_t i = 0; i < agents.size(); ++i) ASSERT_TRUE(agents[i]->set_destination(goals[i]));
    float closest = 1e9f;
    int most_seen = 0;
    for (int t = 0; t < 900; ++t) {
        world.tick(frame);
        for (size_t i = 0; i < agents.size(); ++i)
            for (size_t j = i + 1; j < agents.size(); ++j)
                closest = std::min(closest, glm::distance(agents[i]->transform().position(),
                                                          agents[j]->transform().position()));
        for (size_t i = 0; i < agents.size(); ++i) {
            int seen = 0;
            for (size_t j = 0; j < agents.size(); ++j)
                seen += j != i && glm::distance(agents[i]->transform().position(), agents[j]->transform().position()) < 4.8f;
            most_seen = std::max(most_seen, seen);
        }
    }
    // Five others within the avoidance's reach (4.8 m): the crowded pattern was in use.
    EXPECT_GE(most_seen, 5);
    // Touching (2 radii) is what the collision push alone keeps; avoidance keeps a gap.
    EXPECT_GT(closest, 2.0f * agents[0]->radius + 0.05f);
    for (size_t i = 0; i < agents.size(); ++i)
        EXPECT_LT(glm::distance(agents[i]->transform().position(), goals[i]), 1.0f) << "agent " << i;
}

INSTANTIATE_TEST_SUITE_P(Sampling, NavPackMeetingTest,
                         ::testing::Values(PackSampling{"FullPatternForAll", 7, 7},
                                           PackSampling{"FewerSamplesInAPack", NavCrowdSettings{}.busy_neighbours,
                                                        NavCrowdSettings{}.crowded_neighbours}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two crowds swapping rooms through one doorway jam in it: slowed agents amid the jam look
// only the packed reach, and agents with everyone behind them walk without sampling. Both
// must still let every agent through, as the crowd does with neither.
struct Doorway {
    const char* name;
    bool lean;  // the default settings; off: full reach and sampling for all, as before
};

class NavDoorwayJamTest : public ::testing::TestWithParam<Doorway> {};

TEST_P(NavDoorwayJamTest, TwoCrowdsSwappingRoomsThroughOneDoorAllArrive) {
    NavGeometry g;
    g.add_box({-10, -0.2f, -6}, {10, 0, 6});
    g.add_box({-0.1f, 0, -6}, {0.1f, 2.6f, -0.8f});  // the wall, a 1.6 m doorway in its middle
    g.add_box({-0.1f, 0, 0.8f}, {0.1f, 2.6f, 6});
    auto mesh = NavMesh::build(g);
    ASSERT_TRUE(mesh) << mesh.why();
    NavCrowdSettings settings;
    if (!GetParam().lean) {
        settings.packed_neighbours = 7;
        settings.skip_avoidance_behind = false;
    }
    core::World world;
    NavSystem* nav = world.add_system<NavSystem>(settings);
    nav->set_mesh(mesh.value());
    std::vector<NavAgent*> agents;
    std::vector<glm::vec3> goals;
    for (float side : {-1.0f, 1.0f})
        for (float x : {3.0f, 4.5f})
            for (float z : {-2.0f, -0.7f, 0.7f, 2.0f}) {
                core::Object* o = world.create("Spider1");
                o->transform().set_position({side * x, 0, z});
                agents.push_back(o->add<NavAgent>());
                goals.push_back({-side * x, 0, z});
            }
    world.tick(frame);
    for (size_t i = 0; i < agents.size(); ++i) ASSERT_TRUE(agents[i]->set_destination(goals[i]));
    float closest = 1e9f;
    int most_packed = 0, most_unsteered = 0;
    size_t arrived = 0;
    for (int t = 0; t < 60 * 60 && arrived < agents.size(); ++t) {
        world.tick(frame);
        most_packed = std::max(most_packed, nav->packed_agents());
        most_unsteered = std::max(most_unsteered, nav->unsteered_agents());
        arrived = 0;
        for (size_t i = 0; i < agents.size(); ++i) {
            arrived += glm::distance(agents[i]->transform().position(), goals[i]) < 1.0f;
            for (size_t j = i + 1; j < agents.size(); ++j)
                closest = std::min(closest, glm::distance(agents[i]->transform().position(),
                                                          agents[j]->transform().position()));
        }
    }
    EXPECT_EQ(arrived, agents.size()) << "a minute was not enough to get through";
    // The collision push keeps agents from passing through one another in the jam.
    EXPECT_GT(closest, 1.5f * agents[0]->radius);
    if (GetParam().lean) {
        EXPECT_GT(most_packed, 0) << "nobody in the jam looked only the packed reach";
        EXPECT_GT(most_unsteered, 0) << "nobody walked without sampling";
    } else {
        EXPECT_EQ(most_packed + most_unsteered, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, NavDoorwayJamTest,
                         ::testing::Values(Doorway{"Lean", true}, Doorway{"FullForAll", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NavAgentWaiting, AnAgentParkedOffTheMeshWaitsQuietlyAndWarnsOnlyWhenEnabledThere) {
    // Installed before the world exists, so that warnings from its set-up are caught too. The sink
    // holds a reference to this vector, which is why the old sink goes back in before the test
    // ends.
    std::vector<std::string> warnings;
    auto old_sink = core::set_log_sink([&](core::LogLevel level, std::string_view, std::string_view m) {
        if (level == core::LogLevel::warning) warnings.emplace_back(m);
    });
    core::World world;
    NavSystem* nav = world.add_system<NavSystem>();
    core::Object* o = world.create("Spider1");
    o->transform().set_position({0, 40, 0});  // parked above the zone until its spawn
    NavAgent* a = o->add<NavAgent>();
    nav->set_mesh(test::test_mesh());  // the mesh arrives from its background build
    EXPECT_FALSE(a->is_on_nav_mesh());
    // The message is evaluated only when the check fails, so front() isn't called on an empty
    // vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Spawned: disabled, moved onto a floor, enabled.
    a->set_enabled(false);
    o->transform().set_position({-25, 0, -25});
    a->set_enabled(true);
    EXPECT_TRUE(a->is_on_nav_mesh());
    EXPECT_TRUE(warnings.empty());
    // Enabled where no floor is: that is worth telling.
    a->set_enabled(false);
    o->transform().set_position({0, 40, 0});
    a->set_enabled(true);
    EXPECT_FALSE(a->is_on_nav_mesh());
    EXPECT_EQ(warnings.size(), 1u);
    core::set_log_sink(old_sink);
}

TEST_F(NavAgentTest, DestroyedAndUnplacedAgentsLeaveTheCrowd) {
    NavAgent* a = spawn({-30, 0, -20});
    NavAgent* far = spawn({0, 40, 0});  // nowhere near the mesh
    world.tick(frame);
    EXPECT_TRUE(a->is_on_nav_mesh());
    EXPECT_FALSE(far->is_on_nav_mesh());
    EXPECT_EQ(nav->placed_agents(), 1);
    world.destroy(&a->object());
    world.tick(frame);
    EXPECT_EQ(nav->placed_agents(), 0);
    // A new mesh places waiting agents that now stand near it.
    far->transform().set_position({-25, 0, -25});
    // This is the same mesh object that SetUp set, so setting it again must still run the placing
    // of waiting agents.
    nav->set_mesh(test::test_mesh());
    EXPECT_TRUE(far->is_on_nav_mesh());
    // Without a mesh no agent can stay placed, and a destination is refused.
    nav->set_mesh(nullptr);
    EXPECT_FALSE(far->is_on_nav_mesh());
    EXPECT_FALSE(far->set_destination({-20, 0, -20}));
}

}  // namespace
}  // namespace aranea::nav
