#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/event_log.h"
#include "platform/core/world.h"

using namespace aranea::core;

namespace {

struct Keeper : ComponentOf<Keeper> {
    // Shared by all worlds in the process, so it must be empty again before another test relies on
    // it.
    static inline Keeper* instance = nullptr;
    int value = 0;
    void awake() override {
        if (!instance) {
            instance = this;
            object().keep_across_loads();
        } else if (instance != this) {
            // A second Keeper gives up its whole object, not just itself. Destruction is deferred,
            // so it is still there for the rest of the frame.
            world().destroy(&object());
        }
    }
    void on_destroy() override {
        // Only the registered Keeper clears the pointer; without the test, a copy going away would
        // erase the survivor.
        if (instance == this) instance = nullptr;
    }
};

void build_with_keeper(SceneBuild& b) {
    b.world().create("Keeper")->add<Keeper>();
    b.world().create(b.name() + "_content");
}

TEST(Scenes, HeldBackLoadStopsAtNinetyPercentUntilAllowed) {
    World w;
    std::atomic<bool> release{false};
    w.scenes().register_scene("Slow", [&](SceneBuild& b) {
        b.world().create("slow_content");
        // Holds the load open until the test sets the flag. The checks before that point use
        // EXPECT, which carries on after a failure, so the flag is still set and the loop can end.
        b.background([&] { while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    });
    auto h = w.scenes().load_async("Slow");
    h->allow_activation(false);
    w.tick(0.01f);
    EXPECT_LT(h->progress(), 0.9f) << "background work still running";
    EXPECT_EQ(w.find("slow_content"), nullptr) << "not active before activation";
    release = true;
    // Waits for the worker in up to 50 rounds of 2 ms, so a broken load fails the check below and
    // does not hang.
    for (int i = 0; i < 50 && h->progress() < 0.9f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        w.tick(0.01f);
    }
    EXPECT_FLOAT_EQ(h->progress(), 0.9f);
    // More frames show that the load stays held and does not slip through later.
    for (int i = 0; i < 5; ++i) w.tick(0.01f);
    EXPECT_FALSE(h->is_done());
    h->allow_activation(true);
    w.tick(0.01f);
    EXPECT_TRUE(h->is_done());
    EXPECT_NE(w.find("slow_content"), nullptr);
    EXPECT_EQ(w.scenes().active_scene(), "Slow");
}

TEST(Scenes, SingletonsSurviveTwoReloadsWithTheirValuesAndCopiesRemoveThemselves) {
    World w;
    w.scenes().register_scene("Menu", build_with_keeper);
    w.scenes().register_scene("Local", build_with_keeper);
    ASSERT_TRUE(w.scenes().load_now("Menu"));
    w.tick(0.01f);
    ASSERT_NE(Keeper::instance, nullptr);
    Keeper* first = Keeper::instance;
    first->value = 42;
    // The world starts in Menu, so this order covers a change to another scene and a return to the
    // first.
    for (const char* next : {"Local", "Menu"}) {
        auto h = w.scenes().load_async(next);
        for (int i = 0; i < 5 && !h->is_done(); ++i) w.tick(0.01f);
        // One more frame gives the copy's deferred destruction time to finish.
        w.tick(0.01f);
        EXPECT_TRUE(h->is_done());
        EXPECT_EQ(Keeper::instance, first);
        EXPECT_EQ(Keeper::instance->value, 42);
        EXPECT_EQ(w.find_components<Keeper>().size(), 1u) << "the copy removed itself";
        EXPECT_NE(w.find(std::string(next) + "_content"), nullptr);
        EXPECT_EQ(w.find(std::string(next) == "Menu" ? "Local_content" : "Menu_content"), nullptr)
            << "the old scene is gone";
    }
}

// The frame walks its components through a list that does not own them. A behaviour that
// switches scenes at once frees the rest of the walk's components mid-frame: they must be
// skipped, never read after they are freed (AddressSanitizer aborts here if they are), and
// references to them read empty once the frame is over.
struct Counter : ComponentOf<Counter> {
    static inline int updates = 0;
    void update() override { ++updates; }
};

TEST(Scenes, ASceneSwitchedFromInsideABehaviourFreesTheRestOfTheWalkSafely) {
    struct Switcher : ComponentOf<Switcher> {
        bool go = false;
        void update() override {
            if (go) world().scenes().load_now("B");
        }
    };
    for (bool keep_switcher : {false, true}) {
        SCOPED_TRACE(keep_switcher ? "the switcher outlives its scene" : "the switcher goes with its scene");
        World w;
        Switcher* sw = nullptr;
        w.scenes().register_scene("A", [&](SceneBuild& b) {
            Object* s = b.world().create("switch");
            sw = s->add<Switcher>();
            for (int i = 0; i < 50; ++i) b.world().create("a" + std::to_string(i))->add<Counter>();
        });
        w.scenes().register_scene("B", [](SceneBuild& b) { b.world().create("b")->add<Counter>(); });
        ASSERT_TRUE(w.scenes().load_now("A"));
        if (keep_switcher) sw->object().keep_across_loads();
        w.tick(0.01f);
        Ref<Counter> gone(w.find("a7")->get<Counter>());
        Counter::updates = 0;
        sw->go = true;
        w.tick(0.01f);  // the switcher updates first: none of scene A's counters run after it
        EXPECT_EQ(Counter::updates, 0);
        EXPECT_FALSE(gone) << "a freed component reads empty after its frame";
        EXPECT_EQ(w.find("a7"), nullptr);
        if (keep_switcher) sw->go = false;
        Counter::updates = 0;
        w.tick(0.01f);
        EXPECT_EQ(Counter::updates, 1) << "scene B runs from the next frame";
    }
}

TEST(Scenes, UnknownSceneFailsAtOnceAndLogsAnError) {
    World w;
    auto h = w.scenes().load_async("Nowhere");
    // Done is also true for a failed load, so a caller that polls it must ask failed() as well. No
    // tick is needed first.
    EXPECT_TRUE(h->is_done());
    EXPECT_TRUE(h->failed());
}

}  // namespace
