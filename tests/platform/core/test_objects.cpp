#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/world.h"

using namespace aranea::core;

namespace {

// Records every hook so order and counts can be checked.
struct Probe : ComponentOf<Probe> {
    // Without a log the probe stays silent, which suits the tests that only look components up.
    explicit Probe(std::vector<std::string>* l = nullptr) : log(l) {}
    std::vector<std::string>* log = nullptr;
    // Plain data with no effect on the hooks, used to see whether a copy keeps its values.
    int setting = 0;
    // Entries read like "o:awake", so one log can hold several objects.
    void say(const char* what) { if (log) log->push_back(object().name() + ":" + what); }
    void awake() override { say("awake"); }
    void start() override { say("start"); }
    void update() override { say("update"); }
    void on_enable() override { say("enable"); }
    void on_disable() override { say("disable"); }
    void on_destroy() override { say("destroy"); }
};

// Each axis must agree within 0.0001, which leaves room for rounding in the rotation math.
bool near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

TEST(Objects, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    World w;
    Object* a = w.create("a");
    a->transform().set_position({10, 0, 0});
    a->transform().set_euler_angles({0, 90, 0});
    a->transform().set_local_scale({2, 2, 2});
    Object* b = w.create("b");
    b->transform().set_position({10, 0, 5});

    // Passing true keeps the world pose. The offset from a is (0, 0, 5); undoing the yaw gives
    // (-5, 0, 0), and dividing by the scale of 2 gives (-2.5, 0, 0).
    b->transform().set_parent(&a->transform(), true);
    EXPECT_TRUE(near(b->transform().position(), {10, 0, 5}));
    // Yaw 90 turns local +z onto world +x; a's scale halves the local offset.
    EXPECT_TRUE(near(b->transform().local_position(), {-2.5f, 0, 0}));
    // A world scale still at 1 under a parent scaled by 2 means the local scale was halved.
    EXPECT_TRUE(near(b->transform().lossy_scale(), {1, 1, 1}));

    // Passing false keeps the local values instead, so the old local offset becomes the world
    // position and b jumps.
    b->transform().set_parent(nullptr, false);
    EXPECT_TRUE(near(b->transform().position(), {-2.5f, 0, 0}));
}

TEST(Objects, EulerAnglesRoundTripAndAxesFollowTheConvention) {
    World w;
    Object* o = w.create("o");
    o->transform().set_euler_angles({0, 90, 0});
    EXPECT_TRUE(near(o->transform().forward(), {1, 0, 0}));
    o->transform().set_euler_angles({30, 0, 0});
    EXPECT_LT(o->transform().forward().y, 0.0f) << "positive pitch looks down";
    // Reading angles back may give another triple for the same rotation, so the loop rebuilds a
    // quaternion and compares rotations, not the three numbers.
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(80, 270, 5), glm::vec3(0, 359, 0)}) {
        o->transform().set_euler_angles(e);
        glm::quat again = Transform::euler(o->transform().euler_angles());
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // product is the cosine of half the angle between them, so 0.9999 allows about 1.6
        // degrees.
        EXPECT_GT(std::abs(glm::dot(again, o->transform().rotation())), 0.9999f);
    }
}

TEST(Objects, FindByNameAndTagSeesOnlyActiveObjects) {
    World w;
    Object* p = w.create("parent");
    Object* c = w.create("Spider3", p);
    c->set_tag("Candado1");
    EXPECT_EQ(w.find("Spider3"), c);
    EXPECT_EQ(w.find_with_tag("Candado1"), c);
    // Only the parent is switched off; the child's own switch is untouched, yet it must vanish
    // from both world lookups.
    p->set_active(false);
    EXPECT_EQ(w.find("Spider3"), nullptr);
    EXPECT_EQ(w.find_with_tag("Candado1"), nullptr);
    EXPECT_EQ(p->transform().find("Spider3"), &c->transform()) << "child lookup includes inactive";
}

TEST(Objects, HooksRunInOrderAndDeactivationDisables) {
    std::vector<std::string> log;
    World w;
    Object* o = w.create("o");
    o->add<Probe>(&log);  // added live: awake + enable at once
    // The first tick runs start and then update; the second runs only update, because start
    // happens once.
    w.tick(0.016f);
    w.tick(0.016f);
    o->set_active(false);
    // Switching back on brings enable alone: awake and start are not repeated.
    o->set_active(true);
    std::vector<std::string> want = {"o:awake", "o:enable", "o:start", "o:update", "o:update",
                                     "o:disable", "o:enable"};
    EXPECT_EQ(log, want);
}

// Frame walks skip components that override none of the walked hooks; each hook alone, or
// one overridden only further down a class chain, must still be reached, in attach order.
struct OnlyStart : ComponentOf<OnlyStart> {
    std::vector<std::string>* log = nullptr;
    void start() override { log->push_back("start"); }
};
struct OnlyFixed : ComponentOf<OnlyFixed> {
    std::vector<std::string>* log = nullptr;
    void fixed_update() override { log->push_back("fixed"); }
};
struct Quiet : Component {
    std::vector<std::string>* log = nullptr;
    void on_enable() override {}  // not walked
};
struct LateBelowQuiet : ComponentOf<LateBelowQuiet, Quiet> {
    void late_update() override { log->push_back("late"); }
};
struct Silent : ComponentOf<Silent> {};

TEST(Objects, EveryOverriddenWalkedHookRunsAndSilentComponentsCostNothing) {
    std::vector<std::string> log;
    World w;
    w.time().set_fixed_delta(0.01f);
    Object* o = w.create("o");
    o->add<Silent>();
    o->add<OnlyStart>()->log = &log;
    o->add<Silent>();
    o->add<LateBelowQuiet>()->log = &log;
    o->add<OnlyFixed>()->log = &log;
    w.tick(0.01f);
    w.tick(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "fixed", "late", "fixed", "late"}));
}

TEST(Objects, DestructionIsDeferredToTheEndOfTheFrameAndRefsReadEmpty) {
    std::vector<std::string> log;
    World w;
    Object* p = w.create("p");
    Object* c = w.create("c", p);
    c->add<Probe>(&log);
    // Taken while everything is alive, so they can show that handles to the parent, the child and
    // the component all turn empty.
    Ref<Object> rp(p), rc(c);
    Ref<Probe> probe(c->get<Probe>());

    struct Killer : ComponentOf<Killer> {
        Object* victim = nullptr;
        bool saw_alive = false;
        void update() override {
            // Called in the middle of a frame, so the victim must stay readable until the tick
            // ends.
            world().destroy(victim);
            saw_alive = victim->name() == "p";  // still usable within the frame
        }
    };
    Object* k = w.create("k");
    auto* killer = k->add<Killer>();
    killer->victim = p;
    w.tick(0.016f);
    EXPECT_TRUE(killer->saw_alive);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc) << "children go with their parent";
    EXPECT_FALSE(probe);
    // The probe sits on the child, so this entry also proves that destroying the parent runs the
    // child's hooks.
    EXPECT_EQ(log.back(), "c:destroy");
    EXPECT_EQ(w.find("p"), nullptr);
}

// The name index and the delayed-destroy list let go of an object before it is freed; under
// AddressSanitizer a read through either after the free aborts here.
TEST(Objects, FreedObjectsLeaveTheNameIndexAndDelayedListsFirst) {
    World w;
    Object* twin_a = w.create("twin");
    Object* twin_b = w.create("twin");
    Object* parent = w.create("parent");
    w.create("child", parent);
    Object* late = w.create("late");
    w.destroy(late, 5.0f);  // still waiting when it goes now
    w.destroy(twin_a);
    w.destroy(parent);
    w.destroy(late);
    w.tick(0.016f);
    EXPECT_EQ(w.find("twin"), twin_b) << "the survivor of a shared name stays findable";
    EXPECT_EQ(w.find("parent"), nullptr);
    EXPECT_EQ(w.find("child"), nullptr);
    EXPECT_EQ(w.find("late"), nullptr);
    Object* again = w.create("child");
    for (int i = 0; i < 400; ++i) w.tick(0.016f);  // past the delayed time: nothing freed is touched
    EXPECT_EQ(w.find("child"), again);
    EXPECT_EQ(w.find("twin"), twin_b);
}

TEST(Objects, TemplatesCopyHierarchyAndSettingsWithCloneSuffix) {
    std::vector<std::string> log;  // outlives the world, which reports on_destroy at its end
    World w;
    Object* t = w.create_template("Spider");
    Object* leg = w.create("leg", t);
    // With the copy placed at (5, 0, 0) and not rotated, this offset should put its leg at (5, 1,
    // 0).
    leg->transform().set_local_position({0, 1, 0});
    auto* probe = leg->add<Probe>(&log);
    probe->setting = 7;
    EXPECT_EQ(w.find("Spider"), nullptr) << "a template is not in the scene";
    EXPECT_TRUE(log.empty()) << "a template never wakes";

    // The quaternion takes w first, so these values mean no rotation.
    Object* copy = w.instantiate(*t, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copy->name(), "Spider(Clone)");
    EXPECT_EQ(w.find("Spider(Clone)"), copy);
    // Only the root of the copy gets the suffix; the child is still found as "leg".
    Transform* cleg = copy->transform().find("leg");
    ASSERT_NE(cleg, nullptr);
    EXPECT_TRUE(near(cleg->position(), {5, 1, 0}));
    ASSERT_NE(cleg->object().get<Probe>(), nullptr);
    EXPECT_EQ(cleg->object().get<Probe>()->setting, 7);
    // The copied probe writes to the same log, so the log pointer was copied along with the
    // setting. The template's own probe still adds nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"leg:awake", "leg:enable"}));
}

TEST(Objects, AnObjectMovedOutOfASubtreeWhileItWakesIsWokenWhereItLands) {
    // A component that detaches a child of its own object in awake (legs, effects).
    struct Detacher : ComponentOf<Detacher> {
        void awake() override {
            // The spider wakes before its child, so the leg leaves the subtree before its own turn
            // and could be missed by a walk over the spider's children.
            if (Transform* leg = transform().find("leg")) leg->set_parent(nullptr, true);
        }
    };
    std::vector<std::string> log;
    World w;
    w.scenes().register_scene("S", [&log](SceneBuild& b) {
        Object* spider = b.world().create("spider");
        spider->add<Detacher>();
        b.world().create("leg", spider)->add<Probe>(&log);
    });
    ASSERT_TRUE(w.scenes().load_now("S"));
    w.tick(0.01f);
    // Each hook appears exactly once, so the leg was neither skipped nor woken a second time as a
    // root.
    EXPECT_EQ(log, (std::vector<std::string>{"leg:awake", "leg:enable", "leg:start", "leg:update"}));
    Object* leg = w.find("leg");
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->parent(), nullptr);
    leg->transform().set_parent(&w.find("spider")->transform());
    EXPECT_EQ(log.size(), 4u) << "re-parenting a woken object wakes or enables nothing twice";
}

TEST(Objects, LookupsByTypeFollowAddsAndDestroys) {
    World w;
    Object* o = w.create("o");
    EXPECT_EQ(o->get<Probe>(), nullptr);  // a miss is remembered too
    auto* first = o->add<Probe>();
    EXPECT_EQ(o->get<Probe>(), first) << "an add forgets the remembered miss";
    // Asking for the base type must reach the same component.
    EXPECT_EQ(o->get<Component>(), first);
    // The component is only marked here and goes away in the tick below, but get must stop
    // returning it at once.
    w.destroy(first);
    EXPECT_EQ(o->get<Probe>(), nullptr) << "a destroyed component is not handed out";
    auto* second = o->add<Probe>();
    EXPECT_EQ(o->get<Probe>(), second);
    // The tick removes the first probe for good; the answer remembered for the second must survive
    // that.
    w.tick(0.01f);
    EXPECT_EQ(o->get<Probe>(), second);
}

TEST(Objects, AnObjectSwitchedOffMidFrameMissesTheRestOfThatFrame) {
    std::vector<std::string> log;
    World w;
    struct Switcher : ComponentOf<Switcher> {
        Object* target = nullptr;
        bool on = false;
        void update() override { target->set_active(on); }
    };
    // Created before b, so it updates first and its switch takes effect before b's turn in the
    // same frame.
    auto* sw = w.create("a")->add<Switcher>();
    Object* b = w.create("b");
    b->add<Probe>(&log);
    sw->target = b;
    sw->on = true;
    // Lets b get its start and first update out of the way, so the later lists hold only what
    // switching causes.
    w.tick(0.01f);
    log.clear();
    sw->on = false;
    w.tick(0.01f);  // "a" updates first and switches "b" off
    EXPECT_EQ(log, std::vector<std::string>{"b:disable"});
    sw->on = true;
    w.tick(0.01f);  // switched on during the frame: enabled at once, updated from the next frame
    w.tick(0.01f);
    // Two ticks with the switch on give one enable and one update: switching on an object that is
    // already active enables nothing again, and the first of those frames does not update b.
    EXPECT_EQ(log, (std::vector<std::string>{"b:disable", "b:enable", "b:update"}));
}

TEST(Objects, ComponentDestroyLeavesTheObject) {
    World w;
    Object* o = w.create("o");
    auto* p = o->add<Probe>();
    Ref<Probe> ref(p);
    w.destroy(p);
    EXPECT_EQ(o->get<Probe>(), nullptr);
    w.tick(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(w.find("o"), o);
}

// Lookups by type hand out views of the world's own lists: walking one while components come
// and go must neither read a freed entry nor visit a component added during the walk.
TEST(Objects, ViewsOfLookupsStayValidWhileTheirListsChange) {
    World w;
    std::vector<Object*> made;
    for (int i = 0; i < 8; ++i) made.push_back(w.create("o" + std::to_string(i)));
    for (Object* o : made) o->add<Probe>();
    int seen = 0;
    for (Probe* p : w.find_components<Probe>()) {
        ++seen;
        // Adds enough members to move the list's storage, destroys one not yet visited.
        for (int k = 0; k < 40; ++k) w.create("extra")->add<Probe>();
        if (seen == 1) w.destroy(made[5]->get<Probe>());
        EXPECT_FALSE(p->object().name() == "extra");
    }
    EXPECT_EQ(seen, 8) << "the view shows its members of the moment it was taken";
    w.tick(0.01f);
    EXPECT_EQ(w.find_components<Probe>().size(), 8u + 8 * 40 - 1);

    Object* o = w.create("several");
    o->add<Probe>();
    o->add<Probe>();
    int on_object = 0;
    for (Probe* p : o->get_all<Probe>()) {
        ++on_object;
        o->add<Probe>();  // moves the object's list
        w.destroy(p);
    }
    EXPECT_EQ(on_object, 2);
    EXPECT_EQ(o->get_all<Probe>().size(), 2u) << "the two added during the walk, not the destroyed ones";
    EXPECT_TRUE(o->get_all<Component>().to_vector() == (std::vector<Component*>{o->components()[2].get(),
                                                                                 o->components()[3].get()}));
}

// Lookups by an interface a component takes on beside its base (a cross cast, remembered per
// concrete type): the pointer handed out is the interface inside that very component, on every
// object, and types without the interface never answer.
struct Pointable {
    virtual ~Pointable() = default;
    virtual int id() const = 0;
};
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {1, 2, 3};
};
struct PlainPart : ComponentOf<PlainPart> {};
struct PointablePart : ComponentOf<PointablePart>, Padding, Pointable {
    int n = 0;
    int id() const override { return n; }
};
struct OtherPointable : ComponentOf<OtherPointable>, Pointable {
    int id() const override { return -1; }
};

TEST(Objects, InterfaceLookupsHandOutTheInterfaceOfEachComponent) {
    World w;
    for (int i = 0; i < 6; ++i) {
        Object* o = w.create("o" + std::to_string(i));
        o->add<PlainPart>();
        if (i % 2) o->add<OtherPointable>();
        auto* p = o->add<PointablePart>();
        p->n = i;
        o->add<PlainPart>();
    }
    for (auto& o : w.objects()) {
        const int i = std::stoi(o->name().substr(1));
        std::vector<Pointable*> want;
        for (auto& c : o->components())
            if (auto* p = dynamic_cast<Pointable*>(c.get())) want.push_back(p);
        EXPECT_EQ(o->get_all<Pointable>().to_vector(), want) << o->name();
        ASSERT_NE(o->get<Pointable>(), nullptr);
        EXPECT_EQ(o->get<Pointable>()->id(), i % 2 ? -1 : i);
        EXPECT_EQ(o->get_all<Padding>().size(), 1u);
        EXPECT_EQ(o->get_all<PlainPart>().size(), 2u);
        EXPECT_EQ(o->get<Padding>()->pad[2], 3.0);
    }
}

}  // namespace
