// The fallen legs and the blood pool on their own, frame by frame.
#include <gtest/gtest.h>

#include "models/palette.h"
#include "models/spider_model.h"
#include "platform/anim/state_animator.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "spiders/pata_caida1.h"
#include "spiders/sangre_suelo1.h"

namespace aranea::spiders {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Each effect is an object with its component added by hand, without a spider. The tests start it
// with iniciar() and then advance the world in frames of a sixtieth of a second.
class Effects : public ::testing::Test {
protected:
    Pata_caida1* leg(glm::vec3 at, int colour = 2) {
        core::Object* o = models::build_loose_leg(world, 1, colour);
        o->transform().set_position(at);
        return o->add<Pata_caida1>();
    }
    void frames(float seconds) {
        // Runs whole frames until the time is covered, so it can overshoot by up to a frame; the
        // tolerances in the tests allow for it.
        for (float t = 0; t < seconds; t += kFrame) world.tick(kFrame);
    }
    core::World world{3};
};

TEST_F(Effects, LegRisesSpinningFallsBackAndLiesFlat) {
    Pata_caida1* p = leg({1, 2, 3});
    EXPECT_FLOAT_EQ(p->current_alpha(), 0.0f) << "hidden until its spider dies";
    p->iniciar();
    EXPECT_FLOAT_EQ(p->current_alpha(), 1.0f);
    EXPECT_GE(p->i, LegTunables::rise_min);
    EXPECT_LE(p->i, LegTunables::rise_max);
    // The leg starts at height 2, so the highest point and its time are tracked from there.
    float top = 2, t_top = 0, t = 0;
    bool tumbled = false;
    // The limit on t ends the loop if the leg never lands; the assertion after it then reports the
    // failure.
    while (!p->swdartiempo && t < 3) {
        world.tick(kFrame);
        t += kFrame;
        float y = p->transform().position().y;
        if (y > top) { top = y; t_top = t; }
        glm::vec3 e = p->transform().euler_angles();
        // remainder() maps 355 degrees to -5, so a small tilt is not taken for a large one.
        tumbled |= std::abs(std::remainder(e.x, 360.0f)) > 5;
    }
    ASSERT_TRUE(p->swdartiempo);
    // i is the height drawn for this rise. The leg turns back only at the end of a frame, so it
    // may pass that height by one frame of travel.
    EXPECT_NEAR(top, 2 + p->i, LegTunables::rise_speed * kFrame + 1e-3f);
    // With a rise of 1.5, for example, the fall takes 1.5 / 3 = 0.5 s.
    EXPECT_NEAR(t - t_top, p->i / LegTunables::fall_speed, 3 * kFrame) << "falls at 3 units per second";
    EXPECT_TRUE(tumbled);
    EXPECT_NEAR(p->transform().position().y, 2, LegTunables::fall_speed * kFrame + 1e-3f);
    EXPECT_NEAR(p->transform().position().x, 1, 1e-5f);
    glm::vec3 e = p->transform().euler_angles();
    EXPECT_NEAR(std::remainder(e.x, 360.0f), 0, 0.01f);
    EXPECT_NEAR(std::remainder(e.z, 360.0f), 0, 0.01f);
    // Brings a negative yaw into 0..360 before the limit is checked: -30 becomes 330.
    float heading = e.y < 0 ? e.y + 360 : e.y;
    EXPECT_LE(heading, LegTunables::heading_max + 0.01f);
}

TEST_F(Effects, LegRestsTwoSecondsThenFadesInFive) {
    Pata_caida1* p = leg({0, 0, 0});
    p->iniciar();
    while (!p->swdartiempo) world.tick(kFrame);
    frames(1.9f);
    EXPECT_FLOAT_EQ(p->current_alpha(), 1.0f);
    // 4.6 s after landing, of which 2 are rest: 2.6 of the 5 fading seconds are gone and alpha is
    // about 0.48. The next 2.6 s pass the end at 7.
    frames(0.2f + 2.5f);
    EXPECT_NEAR(p->current_alpha(), 0.5f, 0.03f);
    frames(2.6f);
    EXPECT_LE(p->current_alpha(), 0.0f);
    EXPECT_TRUE(p->idle());
}

TEST_F(Effects, NewDeathRestartsALegInTheDyingColour) {
    Pata_caida1* p = leg({0, 0, 0}, 1);
    p->iniciar();
    // Covers the rise, the fall and the rest, so the restart below catches the leg in the middle
    // of its fade.
    frames(4.0f);
    ASSERT_LT(p->current_alpha(), 1.0f);
    auto mats = models::spider_leg_materials();
    // A copy, so that whatever the leg does to its material leaves mats[4] unchanged for the
    // comparison at the end.
    p->alpha->material = mats[4]->copy();  // the dying spider's colour
    // Moved before iniciar(), which takes the current height as the one to fall back to;
    // y_original is therefore 1 below.
    p->transform().set_position({5, 1, 5});
    p->iniciar();
    EXPECT_FLOAT_EQ(p->current_alpha(), 1.0f);
    EXPECT_TRUE(p->sw1);
    EXPECT_FLOAT_EQ(p->y_original, 1.0f);
    EXPECT_FLOAT_EQ(p->alpha->material->color().r, mats[4]->color().r);
}

TEST_F(Effects, PoolWaitsThenFadesAndRestarts) {
    core::Object* o = models::build_blood_pool(world);
    auto* pool = o->add<Sangre_suelo1>();
    pool->rend = &o->transform().find("sangre_suelo2")->object();
    // The references are read at creation; rebuild them now the second part is set.
    pool->awake();
    auto* anim = o->get<anim::StateAnimator>();
    EXPECT_FALSE(anim->enabled());
    pool->iniciar();
    EXPECT_TRUE(anim->enabled());
    EXPECT_TRUE(anim->is_in("sangresuelo"));
    // Taken right after the start, when the pool is still small, as the reference for its
    // spreading.
    const glm::vec3 small = o->transform().local_scale();
    frames(1.9f);
    EXPECT_FLOAT_EQ(pool->current_alpha(), 1.0f);
    EXPECT_GT(o->transform().local_scale().x, small.x * 2) << "the pool spreads";
    // 4.5 s in total: 2 of waiting and 2.5 of the 5 fading seconds, which leaves half.
    frames(2.6f);
    EXPECT_NEAR(pool->current_alpha(), 0.5f, 0.04f);
    EXPECT_NEAR(pool->alpha1->material->color().a, pool->current_alpha(), 1e-5f) << "both parts fade together";
    // Restarting halfway through the fade has to bring back full opacity in the material too, not
    // just in the counter.
    pool->iniciar();
    EXPECT_FLOAT_EQ(pool->current_alpha(), 1.0f);
    EXPECT_FLOAT_EQ(pool->alpha->material->color().a, 1.0f);
    // Waiting and fading take 7 s together, so the pool is gone by now and has switched its
    // animator off.
    frames(7.2f);
    EXPECT_LE(pool->current_alpha(), 0.0f);
    EXPECT_FALSE(anim->enabled());
}

}  // namespace
}  // namespace aranea::spiders
