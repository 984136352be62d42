// Particle simulation: emission, lifetimes, gravity, colour over life.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/world.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"

using namespace aranea;
using namespace aranea::render;

namespace {

// Steps particle systems by hand and checks how many particles live, where they are and how they
// look. Most tests call emit or play and then simulate with fixed time steps, so no world tick is
// needed. Setting a minimum and maximum to the same value removes the random spread where an exact
// result is expected.
TEST(Particles, RateEmitsOverTimeAndStopsAfterANonLoopingCycle) {
    core::World w;
    auto* ps = w.create("rain")->add<ParticleSystem>();
    ps->rate = 100;
    ps->lifetime_min = ps->lifetime_max = 10;
    ps->looping = false;
    ps->duration = 0.5f;
    ps->play();
    for (int i = 0; i < 10; ++i) ps->simulate(0.1f);
    // Emission lasts 0.5 s of the simulated 1 s: 100 * 0.5 = 50. Lifetimes of 10 s keep them alive
    // after playing ends.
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
    // At 0.25 s, between the shortest and longest lifetime, some have died; by 0.45 s none can
    // remain.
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
    // A fall of 1 s covers 5 units. Stepping by 0.1 s can miss that by about 0.5, hence the wide
    // tolerance.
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
    // At speed 1, a direction within 10 degrees of +x has x of at least cos 10 = 0.985.
    for (const Particle& p : ps->particles()) EXPECT_GT(p.velocity.x, 0.98f);
}

// Rain nobody reads is noted, not moved; the first read must show what moving it every frame
// would have shown: as many drops, each where the emitter was when it fell.
TEST(Particles, AReadAfterUnreadFramesShowsWhatEveryFrameWouldHave) {
    core::World w;
    const float dt = 0.01f, pace = 3.0f;   // s, units/s of the emitter along x
    auto make = [&](const char* name) {
        core::Object* o = w.create(name);
        auto* ps = o->add<ParticleSystem>();
        ps->essential = true;   // the same count at any quality
        ps->rate = 200;
        ps->speed_min = ps->speed_max = 0;   // a drop stays where it started
        ps->lifetime_min = ps->lifetime_max = 0.5f;
        ps->play();
        return ps;
    };
    ParticleSystem* watched = make("watched");
    ParticleSystem* unread = make("unread");
    for (int i = 1; i <= 200; ++i) {   // four lifetimes
        for (ParticleSystem* ps : {watched, unread}) ps->object().transform().set_position({pace * dt * float(i), 0, 0});
        watched->simulate(dt);
        EXPECT_GT(watched->particle_count(), 0);
        unread->simulate(dt);
        if (i == 120) watched->rate = unread->rate = 400;   // applies from the next frame on
    }
    const float here = pace * dt * 200;
    ASSERT_EQ(unread->particle_count(), watched->particle_count());
    ASSERT_GT(unread->particle_count(), 100);
    for (const Particle& p : unread->particles()) {
        EXPECT_LT(p.age, 0.5f);
        EXPECT_NEAR(p.position.x, here - pace * p.age, 1e-3f) << "started where the emitter was then";
    }
    std::vector<float> a, b;
    for (const Particle& p : watched->particles()) a.push_back(p.age);
    for (const Particle& p : unread->particles()) b.push_back(p.age);
    EXPECT_EQ(a, b) << "the same frames, replayed";
}

// Frames owed outlast every particle: a burst is gone, a stopped system is dead, a new burst counts.
TEST(Particles, ALongUnreadQuietLeavesNothingAliveAndANewBurstCounts) {
    const struct { const char* what; bool looping_rate; } cases[] = {{"burst", false}, {"stopped rain", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::World w;
        auto* ps = w.create("fx")->add<ParticleSystem>();
        ps->essential = true;
        ps->lifetime_min = 0.1f;
        ps->lifetime_max = 0.3f;
        if (c.looping_rate) {
            ps->rate = 500;
            ps->play();
            for (int i = 0; i < 50; ++i) ps->simulate(0.02f);
            ps->stop();
        } else {
            ps->emit(40);
        }
        for (int i = 0; i < 300; ++i) ps->simulate(0.02f);
        EXPECT_EQ(ps->particle_count(), 0);
        EXPECT_FALSE(ps->is_alive());
        ps->emit(25);
        ps->simulate(0.05f);
        EXPECT_EQ(ps->particle_count(), 25) << "younger than any lifetime";
    }
}

TEST(Particles, PlayOnAwakeStartsWithTheObject) {
    core::World w;
    core::Object* proto = w.create_template("fx");
    auto* tp = proto->add<ParticleSystem>();
    tp->play_on_awake = true;
    tp->rate = 10;
    // A template is not live, so its system stays idle; only the instance starts playing.
    EXPECT_FALSE(tp->is_playing());
    core::Object* live = w.instantiate(*proto);
    EXPECT_TRUE(live->get<ParticleSystem>()->is_playing());
}

}  // namespace
