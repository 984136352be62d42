// Walking with the stick, turning and pitching with the look pad, sway and footsteps.
#include "soldier/local_match.h"

#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"

namespace aranea::test {
namespace {

const SpawnRows kFar1{{{-40, 0, 100}, {40, 0, 100}, {-40, 0, 190}, {40, 0, 190}}};

// Tests call ready() first, then drive the soldier through input axes and compare positions before
// and after a stretch of simulated time.
class Movement : public LocalMatch {
protected:
    // Anything added with add_block has to be there before this call, since it builds the match.
    // The position to measure from is taken afterwards, when the soldier has stopped settling.
    void ready() {
        build({kFar1});
        start_match(1);
        spiders[0]->detenerarana();  // nothing else moves the soldier's world
        tick(0.2f);                  // settled on the floor
    }
    glm::vec3 pos() const { return player->transform().position(); }
};

struct StickCase {
    const char* name;
    glm::vec2 stick;
    glm::vec3 direction;  // expected world direction of travel at yaw 0 (the view looks along -z)
};

class StickWalk : public Movement, public ::testing::WithParamInterface<StickCase> {};

// Speed scales with how far the stick is pushed: full deflection covers 2.5 units in the second,
// the half_left case 2.5 * 0.5 = 1.25.
TEST_P(StickWalk, MovesAtTwoAndAHalfUnitsPerSecond) {
    const StickCase& c = GetParam();
    ready();
    const glm::vec3 a = pos();
    input->set_axis("Joystick", c.stick.x, c.stick.y);
    tick(1.0f);
    glm::vec3 d = pos() - a;
    // Height is left out, so small vertical settling does not count as travel.
    d.y = 0;
    EXPECT_NEAR(glm::length(d), 2.5f * glm::length(c.stick), 0.08f);
    // A dot product above 0.99 allows about 8 degrees of deviation from the expected direction.
    EXPECT_GT(glm::dot(glm::normalize(d), c.direction), 0.99f);
}

// With the view along -z, its right-hand side is world -x. The last argument turns the case name
// into the test name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stick, StickWalk,
                         ::testing::Values(StickCase{"forward", {0, 1}, {0, 0, -1}},
                                           StickCase{"back", {0, -1}, {0, 0, 1}},
                                           StickCase{"right", {1, 0}, {-1, 0, 0}},
                                           StickCase{"half_left", {-0.5f, 0}, {1, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Movement, DeadZoneSwallowsTinyStickValues) {
    ready();
    const glm::vec3 a = pos();
    input->set_axis("Joystick", 0.005f, -0.009f);
    tick(1.0f);
    EXPECT_LT(glm::distance(pos(), a), 1e-3f);
    EXPECT_EQ(soldier->horizontal, 0.0f);
    // The threshold itself passes: 0.01 of 2.5 units per second gives 0.025 units after one
    // second.
    input->set_axis("Joystick", 0, 0.01f);
    tick(1.0f);
    EXPECT_NEAR(glm::distance(pos(), a), 0.025f, 0.005f) << "0.01 already counts as movement";
}

TEST_F(Movement, LookPadTurnsAndTheStickFollowsTheView) {
    ready();
    input->set_axis("Touchpad", 1, 0);
    tick(15 * kStep);  // 15 steps of 6 degrees
    input->clear_axis("Touchpad");
    // Value is the target yaw and jumps with the input, 15 * 6 = 90, while the transform follows
    // it smoothly. That is why the transform is checked a second later.
    EXPECT_FLOAT_EQ(soldier->Value, 90.0f);
    tick(1.0f);  // the smoothing closes in on the target yaw
    EXPECT_NEAR(player->transform().euler_angles().y, 90.0f, 0.5f);
    // Facing +90: the view looks along -x now.
    const glm::vec3 a = pos();
    input->set_axis("Joystick", 0, 1);
    tick(1.0f);
    glm::vec3 d = pos() - a;
    EXPECT_LT(d.x, -2.3f);
    EXPECT_NEAR(d.z, 0.0f, 0.05f);
}

TEST_F(Movement, PitchStopsAtFortyDegrees) {
    ready();
    // The second pass starts from the upper limit, so the two seconds have to cover the whole 80
    // degrees down to the other one.
    for (float v : {1.0f, -1.0f}) {
        input->set_axis("Touchpad", 0, v);
        tick(2.0f);
        EXPECT_FLOAT_EQ(soldier->rotation, 40.0f * v);
        // The pivot's x angle has the opposite sign to rotation. remainder() folds an angle such
        // as 320 to -40 before the comparison.
        EXPECT_NEAR(std::remainder(soldier->cameraPivot->transform().local_euler_angles().x, 360.0f), -40.0f * v, 0.01f);
        // The pivot is turned half round about y, which may be reported as 180 or -180; abs()
        // accepts both.
        EXPECT_NEAR(std::abs(soldier->cameraPivot->transform().local_euler_angles().y), 180.0f, 0.01f);
    }
}

TEST_F(Movement, WallsStopTheSoldier) {
    add_block({-10, 0, 133}, {10, 4, 134});
    ready();
    input->set_axis("Joystick", 0, 1);
    tick(4.0f);  // 10 units of push toward a wall 6 away
    // The near face is at z 134. The soldier's centre has to stop between 0.35 and 0.5 in front of
    // it, neither inside the wall nor held off at a distance.
    EXPECT_GT(pos().z, 134.0f + 0.35f);
    EXPECT_LT(pos().z, 134.0f + 0.5f);
}

TEST_F(Movement, StoppedSoldierHangsWhereHeIs) {
    ready();
    // Lifted clear of the floor, so that gravity would show as a change of position if it still
    // acted.
    player->transform().set_position(pos() + glm::vec3(0, 3, 0));
    soldier->pararsoldado();
    const glm::vec3 a = pos();
    input->set_axis("Joystick", 0, 1);
    tick(1.0f);
    EXPECT_EQ(pos(), a) << "no movement and no gravity after the stop";
}

TEST_F(Movement, FootstepsNeedDistanceAndTime) {
    ready();
    input->set_axis("Joystick", 0, 1);
    std::vector<std::pair<double, glm::vec3>> steps;
    bool last = soldier->swpasos;
    for (int i = 0; i < 150; ++i) {
        tick(kStep);
        // swpasos flips on each footstep, so a change of value marks one whichever way it goes.
        if (soldier->swpasos != last) {
            last = soldier->swpasos;
            steps.push_back({world->time().time(), pos()});
        }
    }
    ASSERT_GE(steps.size(), 5u);
    // Compares neighbouring footsteps only. The 0.06 of slack is there because positions are
    // sampled once per step and not at the exact moment of the footfall.
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(glm::distance(steps[i].second, steps[i - 1].second), soldier->stepLength - 0.06f) << i;
        EXPECT_GT(steps[i].first - steps[i - 1].first, soldier->stepInterval - 1e-3) << i;
    }
    EXPECT_TRUE(soldier->sonido->clip() != nullptr);
    // Strafing gives neither sway nor footsteps.
    input->set_axis("Joystick", 1, 0);
    // One step for the change of direction to take effect before the reference values are read.
    tick(kStep);
    const bool flag = soldier->swpasos;
    const float sway = soldier->cuentacamina;
    tick(1.0f);
    EXPECT_EQ(soldier->swpasos, flag);
    EXPECT_EQ(soldier->cuentacamina, sway);
}

TEST_F(Movement, SwayAlternatesSides) {
    ready();
    input->set_axis("Joystick", 0, 1);
    tick(0.2f);
    EXPECT_TRUE(soldier->animcamina->is_playing("c_derecha"));
    tick(0.3f);
    EXPECT_TRUE(soldier->animcamina->is_playing("c_izquierda"));
    // 0.9 s of walking in total: the counter has passed 0.82 and restarted, leaving about 0.08, in
    // the first half of the cycle again.
    tick(0.4f);
    EXPECT_LT(soldier->cuentacamina, 0.41f) << "the cycle starts over after 0.82 s";
    input->clear_axis("Joystick");
    tick(kStep);
    EXPECT_EQ(soldier->cuentacamina, 0.0f);
    EXPECT_TRUE(soldier->anim2->is_playing("paradolocal"));
}

}  // namespace
}  // namespace aranea::test
