// Particle simulation: emission, lifetimes, gravity, colour over life.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"

using namespace aranea;
using namespace aranea::render;

namespace {

TEST(Particles, RateEmitsOverTimeAndStopsAfterANonLoopingCycle) {
    core::World w;
    auto* ps = w.create("rain")->add<ParticleSystem>();
    ps->rate = 100;
    ps->lifetime_min = ps->lifetime_max = 10;
    ps->looping = false;
    ps->duration = 0.5f;
    ps->play();
    for (int i = 0; i < 10; ++i) ps->simulate(0.1f);
    EXPECT_NEAR(ps->particle_count(), 50, 2);
    EXPECT_FALSE(ps->is_playing());
    EXPECT_TRUE(ps->is_alive());
    ps->stop(true);
    EXPECT_FALSE(ps->is_alive());
}

TEST(Particles, LowKeepsOnlyEssentialBurstsAndHighThickensRain) {
    const struct { GraphicsQuality q; bool essential; float high; int burst; int steady; } cases[] = {
        {GraphicsQuality::low, false, 1.0f, 0, 0},       {GraphicsQuality::low, true, 1.0f, 100, 100},
        {GraphicsQuality::medium, false, 1.6f, 100, 100}, {GraphicsQuality::high, false, 1.0f, 100, 100},
        {GraphicsQuality::high, false, 1.6f, 100, 160},  {GraphicsQuality::high, true, 1.6f, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.q) * 10 + c.essential);
        RenderSettings::set_quality(c.q);
        core::World w;
        auto* burst = w.create("burst")->add<ParticleSystem>();
        burst->essential = c.essential;
        burst->share_on_high = c.high;
        burst->lifetime_min = burst->lifetime_max = 10;
        burst->emit(100);
        EXPECT_EQ(burst->particle_count(), c.burst);
        auto* steady = w.create("steady")->add<ParticleSystem>();
        steady->essential = c.essential;
        steady->share_on_high = c.high;
        steady->rate = 100;
        steady->lifetime_min = steady->lifetime_max = 10;
        steady->play();
        for (int i = 0; i < 10; ++i) steady->simulate(0.1f);
        EXPECT_NEAR(steady->particle_count(), c.steady, 2);
    }
    RenderSettings::set_quality(GraphicsQuality::high);
}

TEST(Particles, BurstRespectsTheCapAndParticlesDieAtTheirLifetime) {
    core::World w;
    auto* ps = w.create("blood")->add<ParticleSystem>();
    ps->max_particles = 30;
    ps->lifetime_min = 0.2f;
    ps->lifetime_max = 0.4f;
    ps->emit(100);
    EXPECT_EQ(ps->particle_count(), 30);
    ps->simulate(0.25f);
    EXPECT_GT(ps->particle_count(), 0);
    EXPECT_LT(ps->particle_count(), 30);
    ps->simulate(0.2f);
    EXPECT_EQ(ps->particle_count(), 0);
}

TEST(Particles, GravityPullsAndColourAndSizeBlendOverLife) {
    core::World w;
    core::Object* o = w.create("spark");
    o->transform().set_position({0, 5, 0});
    auto* ps = o->add<ParticleSystem>();
    ps->speed_min = ps->speed_max = 0;
    ps->gravity = {0, -10, 0};
    ps->lifetime_min = ps->lifetime_max = 2;
    ps->color_start = {1, 1, 0, 1};
    ps->color_end = {1, 0, 0, 0};
    ps->size_start = 1;
    ps->size_end = 0;
    ps->emit(1);
    ASSERT_EQ(ps->particle_count(), 1);
    EXPECT_EQ(ps->particles()[0].position, glm::vec3(0, 5, 0));
    for (int i = 0; i < 10; ++i) ps->simulate(0.1f);
    const Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.position.y, 5 - 0.5f * 10 * 1.0f, 0.6f);
    EXPECT_NEAR(ps->color_of(p).g, 0.5f, 1e-4f);
    EXPECT_NEAR(ps->color_of(p).a, 0.5f, 1e-4f);
    EXPECT_NEAR(ps->size_of(p), 0.5f, 1e-4f);
}

TEST(Particles, ConeEmitsAroundTheEmittersForward) {
    core::World w;
    core::Object* o = w.create("muzzle");
    o->transform().set_euler_angles({0, 90, 0});   // forward is +x
    auto* ps = o->add<ParticleSystem>();
    ps->shape = EmitShape::cone;
    ps->shape_size = {10, 0, 0};
    ps->speed_min = ps->speed_max = 1;
    ps->emit(50);
    for (const Particle& p : ps->particles()) EXPECT_GT(p.velocity.x, 0.98f);
}

TEST(Particles, PlayOnAwakeStartsWithTheObject) {
    core::World w;
    core::Object* proto = w.create_template("fx");
    auto* tp = proto->add<ParticleSystem>();
    tp->play_on_awake = true;
    tp->rate = 10;
    EXPECT_FALSE(tp->is_playing());
    core::Object* live = w.instantiate(*proto);
    EXPECT_TRUE(live->get<ParticleSystem>()->is_playing());
}

}  // namespace
