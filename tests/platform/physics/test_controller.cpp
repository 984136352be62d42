// The character controller in the test room: stairs, walls at high speed, floors, slopes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/physics/test_room.h"

namespace aranea::physics {
namespace {

using testing::RoomLayout;
using testing::TestRoom;

// Walks its controller each physics step the way the soldier does: a horizontal velocity
// plus a constant fall speed.
struct Walker : core::ComponentOf<Walker> {
    glm::vec3 velocity{0.0f};
    float fall_speed = 2.5f * 9.81f;  // m/s, the soldier's constant fall
    std::function<void(const CharacterController&)> after_move;
    void fixed_update() override {
        auto* cc = object().get<CharacterController>();
        float dt = world().time().delta();
        cc->move((velocity + glm::vec3(0, -fall_speed, 0)) * dt);
        if (after_move) after_move(*cc);
    }
};

struct Walk {
    TestRoom room;
    CharacterController* cc;
    Walker* walker;
    Walk(glm::vec3 feet, glm::vec3 velocity) {
        cc = room.controller("Player", feet);
        walker = cc->object().add<Walker>();
        walker->velocity = velocity;
    }
    glm::vec3 feet() const { return cc->transform().position(); }
};

TEST(CharacterController, ClimbsTheStairsOntoTheLanding) {
    for (float speed : {2.5f, 5.0f, 10.0f, 50.0f}) {
        SCOPED_TRACE(speed);
        Walk w({1, 0, 0}, {speed, 0, 0});
        // Never below the surface under the capsule's centre: no dips into a step.
        float worst_dip = 0;
        w.walker->after_move = [&](const CharacterController& cc) {
            glm::vec3 p = cc.transform().position();
            float surface = 0;
            float rel = p.x - RoomLayout::stairs_x;
            if (rel >= 0) {
                int i = std::min(int(rel / RoomLayout::tread), RoomLayout::steps);
                surface = (i + 1) * RoomLayout::riser;
                if (i >= RoomLayout::steps) surface = RoomLayout::landing_height();
            }
            worst_dip = std::max(worst_dip, surface - p.y);
        };
        // Far enough to cross the stairs; then stop on the landing.
        int steps = int((8.5f - 1.0f) / speed / 0.02f) + 1;
        w.room.step(steps);
        w.walker->velocity = glm::vec3(0.0f);
        w.room.step(10);
        glm::vec3 p = w.feet();
        EXPECT_GT(p.x, RoomLayout::stairs_x + RoomLayout::steps * RoomLayout::tread);
        EXPECT_NEAR(p.y, RoomLayout::landing_height(), 0.05f);
        EXPECT_TRUE(w.cc->is_grounded());
        EXPECT_LT(worst_dip, 0.05f);
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    }
}

TEST(CharacterController, WalksDownTheStairsKeepingGround) {
    // At speed the steps fall away faster than the constant fall would follow.
    for (float speed : {5.0f, 50.0f}) {
        SCOPED_TRACE(speed);
        Walk w({9, RoomLayout::landing_height() + 0.01f, 0}, {0, 0, 0});
        w.room.step(5);
        ASSERT_TRUE(w.cc->is_grounded());
        w.walker->velocity = {-speed, 0, 0};
        int airborne = 0;
        w.walker->after_move = [&](const CharacterController& cc) {
            if (!cc.is_grounded()) ++airborne;
        };
        w.room.step(int(7.0f / speed / 0.02f));
        EXPECT_LT(w.feet().x, RoomLayout::stairs_x - 1.0f);
        EXPECT_NEAR(w.feet().y, 0.0f, 0.05f);
        // Each riser is below the step height, so the walker hugs the stairs all the way.
        EXPECT_EQ(airborne, 0);
    }
}

TEST(CharacterController, AStepTallerThanTheStepHeightBlocks) {
    struct Case { float curb; bool passes; };
    for (Case c : {Case{0.5f, false}, Case{0.3f, true}}) {
        SCOPED_TRACE(c.curb);
        Walk w({-3, 0, 0}, {0, 0, 5});
        w.room.box("curb", {-3, c.curb / 2, 3}, {2, c.curb, 1});
        w.room.step(40);
        // Pressed against a curb it cannot climb, it stays put rather than bouncing back.
        float lo = 1e9f, hi = -1e9f;
        w.walker->after_move = [&](const CharacterController& cc) {
            lo = std::min(lo, cc.transform().position().z);
            hi = std::max(hi, cc.transform().position().z);
        };
        w.room.step(20);
        glm::vec3 p = w.feet();
        if (c.passes) {
            EXPECT_GT(p.z, 3.5f);
            EXPECT_NEAR(p.y, 0.0f, 0.05f);
        } else {
            EXPECT_LE(p.z + w.cc->radius(), 2.5f + 0.01f);
            EXPECT_GT(p.z + w.cc->radius(), 2.5f - 0.05f);
            EXPECT_LT(hi - lo, 1e-3f);
            EXPECT_NE(w.cc->collision_flags() & collided_sides, 0u);
        }
    }
}

// Ten times walking speed into every kind of wall: the capsule never gets past the face.
TEST(CharacterController, DoesNotPassWallsAtTenTimesWalkingSpeed) {
    struct Case {
        const char* wall;
        glm::vec3 start, dir;
        std::function<float(glm::vec3)> clearance;  // signed distance of the capsule from the face
    };
    const float r = 0.4f;
    const Case cases[] = {
        {"thin box", {0, 0, -3}, {0, 0, -1},
         [r](glm::vec3 p) { return (p.z - r) - (RoomLayout::thin_wall_z + RoomLayout::thin_wall_thickness / 2); }},
        {"zero-thickness mesh", {-5, 0, 0}, {-1, 0, 0},
         [r](glm::vec3 p) { return (p.x - r) - RoomLayout::mesh_wall_x; }},
        {"outer wall corner", {15, 0, -15}, glm::normalize(glm::vec3(1, 0, -1)),
         [r](glm::vec3 p) { return std::min(RoomLayout::half - (p.x + r), (p.z - r) + RoomLayout::half); }},
        {"thin box, glancing", {-8, 0, -3}, glm::normalize(glm::vec3(1, 0, -0.4f)),
         [r](glm::vec3 p) { return (p.z - r) - (RoomLayout::thin_wall_z + RoomLayout::thin_wall_thickness / 2); }},
    };
    for (float speed : {5.0f, 50.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.wall) + " at " + std::to_string(speed));
            Walk w(c.start, c.dir * speed);
            float worst = 1e9f;
            w.walker->after_move = [&](const CharacterController& cc) {
                worst = std::min(worst, c.clearance(cc.transform().position()));
            };
            // Long enough to reach the wall, short of the end of the thin wall when sliding.
            w.room.step(speed > 10 ? 15 : 100);
            EXPECT_GT(worst, -0.01f);
            // It did reach the wall and leans on it.
            EXPECT_LT(c.clearance(w.feet()), 0.1f);
            EXPECT_NEAR(w.feet().y, 0.0f, 0.05f);
        }
    }
}

TEST(CharacterController, LandsOnFloorsWhenFallingFast) {
    struct Case { const char* floor; glm::vec3 start; float ground; };
    const Case cases[] = {
        {"mesh floor", {-12, 10, -12}, 0.0f},
        {"box landing", {9, 12, 0}, RoomLayout::landing_height()},
        {"walkable ramp", {-3, 12, 9.5f}, TestRoom::ramp_height(-3)},
    };
    for (float fall : {24.5f, 50.0f, 200.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.floor) + " at " + std::to_string(fall));
            Walk w(c.start, {0, 0, 0});
            w.walker->fall_speed = fall;
            float lowest = 1e9f;
            w.walker->after_move = [&](const CharacterController& cc) {
                lowest = std::min(lowest, cc.transform().position().y);
            };
            w.room.step(100);
            EXPECT_TRUE(w.cc->is_grounded());
            // On a slope the capsule's foot rests on the surface below its rim, not its axis.
            float tolerance = c.floor == std::string("walkable ramp") ? 0.15f : 0.05f;
            EXPECT_NEAR(w.feet().y, c.ground, tolerance);
            EXPECT_GT(lowest, c.ground - tolerance);
        }
    }
}

TEST(CharacterController, StandsOnAWalkableSlopeAndClimbsIt) {
    Walk w({-3, TestRoom::ramp_height(-3) + 0.5f, 9.5f}, {0, 0, 0});
    w.room.step(20);
    ASSERT_TRUE(w.cc->is_grounded());
    glm::vec3 rest = w.feet();
    w.room.step(100);
    EXPECT_LT(glm::length(w.feet() - rest), 0.01f) << "slid on a slope below the limit";
    EXPECT_TRUE(w.cc->is_grounded());

    w.walker->velocity = {2.5f, 0, 0};
    w.room.step(40);  // 2 m along x, up the ramp
    glm::vec3 p = w.feet();
    EXPECT_GT(p.x, rest.x + 1.5f);
    EXPECT_GT(p.y, rest.y + 0.8f);
    EXPECT_TRUE(w.cc->is_grounded());
}

// The 30° ramp against different limits: below the limit it is ground, above it a slide.
TEST(CharacterController, SlopeLimitDecidesWhatIsGround) {
    struct Case { float limit; bool stands; };
    for (Case c : {Case{45, true}, Case{31, true}, Case{29, false}, Case{10, false}}) {
        SCOPED_TRACE(c.limit);
        Walk w({-3, TestRoom::ramp_height(-3) + 0.3f, 9.5f}, {0, 0, 0});
        w.cc->set_slope_limit(c.limit);
        w.room.step(100);
        if (c.stands) {
            EXPECT_TRUE(w.cc->is_grounded());
            EXPECT_NEAR(w.feet().x, -3.0f, 0.02f);
        } else {
            // Down the ramp and off its foot at x = -6.
            EXPECT_LT(w.feet().x, -RoomLayout::ramp_length);
            EXPECT_NEAR(w.feet().y, 0.0f, 0.05f);
        }
    }
}

TEST(CharacterController, SlidesDownASteepSlopeAndCannotWalkUpIt) {
    {
        Walk w({-1.5f, 3.2f, 14.5f}, {0, 0, 0});
        w.room.step(150);
        glm::vec3 p = w.feet();
        EXPECT_NEAR(p.y, 0.0f, 0.05f);
        EXPECT_LT(p.x, -RoomLayout::steep_length + 0.1f);
        EXPECT_TRUE(w.cc->is_grounded());
    }
    {
        Walk w({-5, 0, 14.5f}, {5, 0, 0});
        float highest = 0;
        w.walker->after_move = [&](const CharacterController& cc) {
            highest = std::max(highest, cc.transform().position().y);
        };
        w.room.step(100);
        EXPECT_LT(highest, w.cc->step_height() + 0.05f);
        EXPECT_LT(w.feet().x, -RoomLayout::steep_length + 0.5f);
    }
}

TEST(CharacterController, ReportsVelocityAndFlags) {
    Walk w({0, 0.5f, 2}, {0, 0, 0});
    w.room.step(10);
    EXPECT_TRUE(w.cc->is_grounded());
    EXPECT_NEAR(w.cc->velocity().y, 0.0f, 0.01f);
    w.walker->velocity = {3, 0, 0};
    w.room.step(5);
    EXPECT_NEAR(w.cc->velocity().x, 3.0f, 0.01f);
    EXPECT_NEAR(w.cc->velocity().y, 0.0f, 0.01f);
    EXPECT_EQ(w.cc->collision_flags(), uint32_t(collided_below));
    // In the air: not grounded, falling.
    w.cc->transform().set_position({0, 3, 2});
    w.room.step(1);
    EXPECT_FALSE(w.cc->is_grounded());
    EXPECT_LT(w.cc->velocity().y, -20.0f);
}

TEST(CharacterController, IgnoresItsOwnBodyCapsuleAndTriggers) {
    Walk w({0, 0, 2}, {3, 0, 0});
    // The soldier's body capsule is a child of the controller's object, overlapping it.
    core::Object* body = w.room.world.create("playe", &w.cc->object());
    body->transform().set_local_position({0, 0.9f, 0});
    body->add<CapsuleCollider>(glm::vec3(0.0f), 0.45f, 1.9f);
    w.room.box("volume", {2, 1, 2}, {1, 2, 1}, 0, true);
    w.room.step(50);
    EXPECT_NEAR(w.feet().x, 3.0f, 0.05f);
    EXPECT_NEAR(w.feet().y, 0.0f, 0.05f);
}

TEST(CharacterController, IsPushedOutOfADoorThatSwingsIntoIt) {
    Walk w({12, 0, 12}, {0, 0, 0});
    w.room.step(5);
    // A slab appears half into the capsule.
    w.room.box("door", {12.3f, 1, 12}, {0.2f, 2, 2});
    w.room.step(10);
    EXPECT_LE(w.feet().x + w.cc->radius(), 12.2f + 0.01f);
}

TEST(CharacterController, MovesFreelyWithoutPhysics) {
    core::World world;
    core::Object* o = world.create("Player");
    auto* cc = o->add<CharacterController>();
    cc->move({1, -2, 3});
    EXPECT_EQ(o->transform().position(), glm::vec3(1, -2, 3));
    EXPECT_FALSE(cc->is_grounded());
}

}  // namespace
}  // namespace aranea::physics
