/*
 * Drives worlds with made-up frame times to check fixed steps, clocks, waiting sequences and
 * delayed calls, and ends with the random source. No real time passes, as each tick is told how
 * long its frame was, so a second is simply 60 ticks of 1/60. Changing the game speed separates
 * what follows the game clock from what follows real time. Frame counts sit a little above or
 * below the limit under test, because the float sums are not exact.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/world.h"

using namespace aranea::core;

namespace {

struct StepCounter : ComponentOf<StepCounter> {
    int steps = 0;
    void fixed_update() override { ++steps; }
};

TEST(Time, FixedStepsFollowTheAccumulatorAndTheGameSpeed) {
    World w;
    auto* c = w.create("c")->add<StepCounter>();
    for (int i = 0; i < 60; ++i) w.tick(1.0f / 60.0f);
    // One second divided by 0.02 is 50. The margin of one step allows for a last step that
    // rounding pushes over the edge.
    EXPECT_NEAR(c->steps, 50, 1) << "one second of 0.02 s steps";
    EXPECT_NEAR(w.time().time(), 1.0, 1e-4);

    w.time().set_scale(0.0f);
    int before = c->steps;
    for (int i = 0; i < 60; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(c->steps, before) << "game speed 0 stops physics";
    EXPECT_NEAR(w.time().time(), 1.0, 1e-4) << "and the game clock";
    EXPECT_NEAR(w.time().real_time(), 2.0, 1e-4) << "but not real time";

    w.time().set_scale(2.0f);
    before = c->steps;
    // 30 frames are half a real second, which at double speed is one game second and so again
    // about 50 steps.
    for (int i = 0; i < 30; ++i) w.tick(1.0f / 60.0f);
    EXPECT_NEAR(c->steps - before, 50, 1);
}

TEST(Time, ALongFrameIsClampedSoTheGameDoesNotSpiral) {
    World w;
    auto* c = w.create("c")->add<StepCounter>();
    // Without a limit, five seconds would ask for 250 steps of 0.02 s in a single frame.
    w.tick(5.0f);
    EXPECT_LE(c->steps, Tunables::max_steps_per_frame);
    EXPECT_NEAR(w.time().time(), Tunables::max_frame_time, 1e-4);
}

// Each sequence leaves a mark after a wait, so the list shows which waits have ended and in what
// order.
struct Sequencer : ComponentOf<Sequencer> {
    std::vector<std::string> marks;
    Sequence game_wait() {
        marks.push_back("begin");
        co_await wait_seconds(1.0f);
        marks.push_back("game");
    }
    Sequence real_wait() {
        co_await wait_real_seconds(0.5f);
        marks.push_back("real");
    }
    Sequence frames() {
        co_await next_frame();
        marks.push_back("frame1");
        co_await next_frame();
        marks.push_back("frame2");
    }
    bool flag = false;
    Sequence until() {
        // The condition reads the flag through the component, so it may only be asked while the
        // component exists.
        co_await wait_until([this] { return flag; });
        marks.push_back("until");
    }
};

TEST(Sequences, GameSecondsFreezeAtSpeedZeroRealSecondsDoNot) {
    World w;
    auto* s = w.create("s")->add<Sequencer>();
    w.time().set_scale(0.0f);
    s->start_sequence(s->game_wait());
    s->start_sequence(s->real_wait());
    EXPECT_EQ(s->marks, std::vector<std::string>{"begin"}) << "runs at once to its first wait";
    // Two real seconds, well past the 0.5 s wait, while the game clock stands still.
    for (int i = 0; i < 120; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(s->marks, (std::vector<std::string>{"begin", "real"}));
    w.time().set_scale(1.0f);
    // One frame more than a second, so that rounding in the sum cannot leave the wait just short.
    for (int i = 0; i < 61; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(s->marks.back(), "game");
}

TEST(Sequences, NextFrameAndWaitUntil) {
    World w;
    auto* s = w.create("s")->add<Sequencer>();
    s->start_sequence(s->frames());
    s->start_sequence(s->until());
    EXPECT_TRUE(s->marks.empty()) << "next frame is not this frame";
    w.tick(0.01f);
    EXPECT_EQ(s->marks, std::vector<std::string>{"frame1"});
    // Set before the tick, so both sequences resume in the same frame, in the order they were
    // started.
    s->flag = true;
    w.tick(0.01f);
    EXPECT_EQ(s->marks, (std::vector<std::string>{"frame1", "frame2", "until"}));
}

TEST(Sequences, StopWithTheirComponentOrDeactivation) {
    World w;
    Object* o = w.create("s");
    auto* s = o->add<Sequencer>();
    s->start_sequence(s->game_wait());
    o->set_active(false);
    // Switching back on must not revive the stopped sequence; the two seconds below would be
    // enough for its one-second wait.
    o->set_active(true);
    for (int i = 0; i < 120; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(s->marks, std::vector<std::string>{"begin"}) << "deactivation stops sequences";

    // Starts a new wait on the reactivated component, so there is one pending when the object is
    // destroyed.
    s->start_sequence(s->game_wait());
    w.destroy(o);
    for (int i = 0; i < 120; ++i) w.tick(1.0f / 60.0f);  // must not resume into a freed component
    SUCCEED();
}

// The pointer is held both by the coroutine's parameter and by the condition's capture, and its
// use count shows whether each copy is released.
struct Holder : ComponentOf<Holder> {
    Sequence hold(std::shared_ptr<int> p) {
        std::function<bool()> ready = [p] { return *p > 0; };
        co_await wait_until(ready);
    }
};

TEST(Sequences, ValuesHeldByAWaitingConditionAreReleasedOnce) {
    World w;
    auto* h = w.create("h")->add<Holder>();
    auto p = std::make_shared<int>(0);
    h->start_sequence(h->hold(p));
    EXPECT_GT(p.use_count(), 1) << "the waiting sequence holds it";
    *p = 1;
    for (int i = 0; i < 3; ++i) w.tick(0.01f);
    // Only the test's own pointer is left. A higher count would mean a leaked copy, a lower one a
    // copy released twice.
    EXPECT_EQ(p.use_count(), 1) << "released exactly once when the sequence ended";
}

TEST(DelayedCalls, RunOnceAfterGameTimeAndNotAtSpeedZero) {
    World w;
    auto* s = w.create("s")->add<Sequencer>();
    int calls = 0;
    s->invoke(2.0f, [&] { ++calls; });
    // Adds 100 so that a cancelled call that ran anyway would stand out from the single expected
    // one.
    uint64_t cancelled = s->invoke(1.0f, [&] { calls += 100; });
    s->cancel_invoke(cancelled);
    EXPECT_TRUE(s->is_invoking());
    w.time().set_scale(0.0f);
    // Five real seconds at speed 0, more than the two-second delay, must not bring the call
    // nearer.
    for (int i = 0; i < 300; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(calls, 0);
    w.time().set_scale(1.0f);
    // 119 frames are about 1.98 s, just short of the delay; the three after them reach about 2.03
    // s.
    for (int i = 0; i < 119; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 3; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 200; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s->is_invoking());
}

TEST(DelayedCalls, DieWithTheirComponent) {
    World w;
    Object* o = w.create("s");
    auto* s = o->add<Sequencer>();
    int calls = 0;
    s->invoke(0.1f, [&] { ++calls; });
    w.destroy(o);
    // Half a second, five times the delay, so a call that outlived its component would have run.
    for (int i = 0; i < 30; ++i) w.tick(1.0f / 60.0f);
    EXPECT_EQ(calls, 0);
}

TEST(Random, IntegerDrawsExcludeTheUpperBoundRealDrawsIncludeBoth) {
    Random r(42);
    std::set<int> seen;
    // With 2000 draws over three values, each one is practically certain to turn up, so the set
    // shows both ends of the range.
    for (int i = 0; i < 2000; ++i) seen.insert(r.range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    // An empty range gives its lower bound.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(0, 1), 0);
    for (int i = 0; i < 2000; ++i) {
        // The float arguments pick the real-valued overload, whose upper bound may be returned.
        float f = r.range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
    Random a(7), b(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000000), b.range(0, 1000000)) << "seeded draws repeat";
}

}  // namespace
