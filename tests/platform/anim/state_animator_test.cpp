/*
 * Plays named states on one object and checks which state is current, how far it has run and what
 * pose it leaves behind. The fixture registers three states: one that holds its end, one that
 * hands over to another, and the loop it hands over to. Tests enter a state with play() or through
 * the default state, tick the world, and read the pool's own transform, since the tracks use an
 * empty path.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/anim/state_animator.h"
#include "platform/core/world.h"

namespace aranea::anim {
namespace {

// A pool that spreads (scale 0 -> 1 over 1 s, then holds), and loading dots that bounce.
class StateAnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool = world.create("sangre");
        animator = pool->add<StateAnimator>();
        Clip spread;
        spread.name = "spread";
        spread.wrap = WrapMode::once;
        spread.scale("", {{0, {0, 1, 0}}, {1, {1, 1, 1}}});
        // A state is a name, a clip, a speed and the name of the state that follows. With no
        // follower the end is held.
        animator->add_state({"sangresuelo", spread, 1.0f, ""});
        Clip grow;
        grow.name = "grow";
        grow.scale("", {{0, {0, 0, 0}}, {0.5f, {2, 2, 2}}});
        Clip bob;
        bob.name = "bob";
        bob.wrap = WrapMode::loop;
        bob.position("", {{0, {0, 0, 0}}, {0.5f, {0, 1, 0}}, {1, {0, 0, 0}}});
        // "bolitas" is added only on the next line, so a follower may be named before it exists.
        animator->add_state({"aparecer", grow, 1.0f, "bolitas"});
        animator->add_state({"bolitas", bob, 2.0f, ""});
    }
    // The world caps one frame at a third of a second, so long steps go in quarters.
    void tick(float dt, int n = 1) {
        for (int i = 0; i < n; ++i)
            for (float left = dt; left > 1e-7f; left -= std::min(left, 0.25f)) world.tick(std::min(left, 0.25f));
    }
    core::World world;
    core::Object* pool = nullptr;
    StateAnimator* animator = nullptr;
};

TEST_F(StateAnimatorTest, PlaysAStateByNameAndHoldsItsEnd) {
    ASSERT_TRUE(animator->play("sangresuelo"));
    // play() applies the first pose at once, before any tick.
    EXPECT_EQ(pool->transform().local_scale().x, 0.0f);
    tick(0.25f, 2);
    EXPECT_NEAR(pool->transform().local_scale().x, 0.5f, 1e-4f);
    EXPECT_NEAR(animator->normalized_time(), 0.5f, 1e-4f);
    // 1.5 s in all, half a second past the end, and the scale must not go beyond its last key.
    tick(0.25f, 4);
    EXPECT_TRUE(animator->finished());
    EXPECT_NEAR(pool->transform().local_scale().x, 1.0f, 1e-4f);
    EXPECT_EQ(animator->current_state(), "sangresuelo");
    // Playing it again restarts it.
    ASSERT_TRUE(animator->play("sangresuelo"));
    EXPECT_FALSE(animator->finished());
    EXPECT_EQ(pool->transform().local_scale().x, 0.0f);
    EXPECT_FALSE(animator->play("nope"));
    EXPECT_EQ(animator->current_state(), "sangresuelo");
}

TEST_F(StateAnimatorTest, DisablingFreezesAndEnablingEntersTheDefaultState) {
    animator->default_state = "bolitas";
    animator->play("sangresuelo");
    tick(0.25f);
    animator->set_enabled(false);
    glm::vec3 held = pool->transform().local_scale();
    tick(0.25f, 4);
    EXPECT_EQ(pool->transform().local_scale(), held);
    EXPECT_EQ(animator->current_state(), "sangresuelo");
    // Enabling does not resume the frozen state: the default one is entered at once, without a
    // tick.
    animator->set_enabled(true);
    EXPECT_EQ(animator->current_state(), "bolitas");
    // 0.125 s at speed 2 is 0.25 s of bob, halfway to its top key at 0.5 s, so the height is 0.5.
    tick(0.125f);  // speed 2: a quarter of the loop
    EXPECT_NEAR(pool->transform().local_position().y, 0.5f, 1e-4f);
}

TEST_F(StateAnimatorTest, EndedStateMovesOnToItsNextState) {
    animator->play("aparecer");
    tick(0.25f);
    EXPECT_EQ(animator->current_state(), "aparecer");
    // Runs as frames of 0.25 s and 0.125 s, so the first one lands right on the end of grow.
    tick(0.375f);  // 0.625 s: 0.125 s into "bolitas" at speed 2
    EXPECT_EQ(animator->current_state(), "bolitas");
    EXPECT_NEAR(animator->normalized_time(), 0.25f, 1e-3f);
    // bob has only a position track, so nothing overwrites the scale.
    EXPECT_NEAR(pool->transform().local_scale().x, 2.0f, 1e-4f);  // grow's end stays
    tick(0.5f, 4);
    EXPECT_FALSE(animator->finished());  // loops never finish
    // Normalized time counts passes and does not wrap: 2 s more at speed 2 adds four.
    EXPECT_GT(animator->normalized_time(), 1.0f);
}

}  // namespace
}  // namespace aranea::anim
