// The world's kept lookups against a plain walk over every object, through a long run of the
// changes a game makes: adds, switches, moves, renames, copies, destroys and scene loads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/world.h"

using namespace aranea::core;

namespace {

// Null except during the long run below, so a Walker updating in another world records nothing.
std::vector<std::string>* g_updates = nullptr;

// Writes name and tag on each update, such as "n3#12", so two walkers on one object can be told
// apart in the recorded order.
struct Walker : ComponentOf<Walker> {
    int tag = 0;
    void update() override {
        if (g_updates) g_updates->push_back(object().name() + "#" + std::to_string(tag));
    }
};
// A Runner is also a Walker, so lookups for Walker must return both kinds, while a lookup for
// Runner must leave plain walkers out.
struct Runner : ComponentOf<Runner, Walker> {};
struct Other : ComponentOf<Other> {};

// An object waiting to be destroyed can still be in the world's object list, and an active object
// can sit under an inactive parent, so all three tests are needed.
bool visible(const Object& o) { return o.is_live() && !o.is_destroy_pending() && o.active_in_hierarchy(); }

template <class T>
std::vector<T*> walk_components(const World& w) {
    // The order is that of the world's objects, then of the components on each one. The checks
    // compare whole vectors, so a kept list with the right members in another order fails too.
    std::vector<T*> out;
    for (auto& o : w.objects())
        if (visible(*o))
            for (T* t : o->get_all<T>()) out.push_back(t);
    return out;
}

Object* walk_find(const World& w, const std::string& name) {
    // Names repeat often in the long run, and the first visible match in the world's order is the
    // expected answer.
    for (auto& o : w.objects())
        if (o->name() == name && visible(*o)) return o.get();
    return nullptr;
}

// Who updates in a frame: enabled components of active live objects, in creation order.
std::vector<std::string> walk_updates(const World& w) {
    // Disabled components are left out here but not in walk_components, since being enabled
    // decides who updates and not who is found.
    std::vector<std::string> out;
    for (auto& o : w.objects())
        if (visible(*o))
            for (Walker* c : o->get_all<Walker>())
                if (c->enabled()) out.push_back(o->name() + "#" + std::to_string(c->tag));
    return out;
}

class Lookups : public ::testing::Test {
protected:
    World w{7};
    // The fixed seed repeats the same run of changes, so a failing step number can be reached
    // again with the same standard library.
    std::mt19937 rng{12345};
    // Weak pointers, so that this list does not keep a destroyed object alive and hide its
    // removal.
    std::vector<std::weak_ptr<Object>> made;
    int next_tag = 0;

    // Gives 0 to n - 1. The distribution needs n to be at least 1, which is why callers test for
    // empty lists first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // The result may be an object already waiting to be destroyed, since its pointer has not
    // expired yet. Changes are therefore also tried on such objects.
    Object* any() {
        std::erase_if(made, [](auto& p) { return p.expired(); });
        if (made.empty()) return nullptr;
        return made[size_t(pick(int(made.size())))].lock().get();
    }
    // Six names for many objects make duplicates common, so find must choose among several
    // matches.
    std::string name() { return "n" + std::to_string(pick(6)); }
    void keep(Object* o) { made.push_back(o->weak_self()); }

    void change() {
        Object* o = any();
        // With no object left the only possible change is a create, and it makes a root because o
        // is null.
        switch (o ? pick(11) : 0) {
            case 0: keep(w.create(name(), pick(2) ? o : nullptr)); break;
            // Two adds in three are plain walkers. The counter gives each added component its own
            // tag.
            case 1: (pick(3) ? static_cast<Walker*>(o->add<Walker>()) : o->add<Runner>())->tag = next_tag++; break;
            case 2: o->add<Other>(); break;
            case 3: o->set_active(!o->active_self()); break;
            case 4: {
                auto walkers = o->get_all<Walker>();
                if (!walkers.empty()) walkers[size_t(pick(int(walkers.size())))]->set_enabled(pick(2));
                break;
            }
            case 5: {
                Object* p = any();
                // Nothing keeps p from being o itself or one of its descendants, so set_parent is
                // given those requests too. One time in three the object is detached to the root.
                o->transform().set_parent(p && pick(3) ? &p->transform() : nullptr);
                break;
            }
            case 6: o->set_name(name()); break;
            case 7: w.destroy(o); break;
            case 8:
                // Destroys the component alone; its object stays and must still be found by name.
                if (auto walkers = o->get_all<Walker>(); !walkers.empty()) w.destroy(walkers.front());
                break;
            case 9: if (!o->is_destroy_pending()) keep(w.instantiate(*o)); break;
            case 10: if (pick(4) == 0) o->keep_across_loads(); break;
        }
    }

    // Compares each kept lookup with a fresh walk. The trace puts the step number on any failure
    // inside.
    void check(int step) {
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(w.find_components<Walker>(), walk_components<Walker>(w));
        EXPECT_EQ(w.find_components<Runner>(), walk_components<Runner>(w));
        EXPECT_EQ(w.find_components<Other>(), walk_components<Other>(w));
        // The single lookup is expected to skip disabled components, unlike the list lookup, so
        // the first enabled one has to be picked out by hand.
        Walker* first = nullptr;
        for (Walker* c : walk_components<Walker>(w))
            if (c->enabled()) { first = c; break; }
        EXPECT_EQ(w.find_component<Walker>(), first);
        for (int i = 0; i < 6; ++i) {
            std::string n = "n" + std::to_string(i);
            EXPECT_EQ(w.find(n), walk_find(w, n)) << n;
        }
    }
};

TEST_F(Lookups, KeptListsMatchAWalkOverEveryObject) {
    // The scenes use names from the same pool as the random changes, so loaded objects compete
    // with older ones in find.
    w.scenes().register_scene("A", [](SceneBuild& b) { b.world().create("n0")->add<Walker>(); });
    w.scenes().register_scene("B", [](SceneBuild& b) { b.world().create("n1")->add<Runner>(); });
    std::vector<std::string> updates;
    g_updates = &updates;
    for (int step = 0; step < 3000; ++step) {
        change();
        // Checking only now and then lets several changes pile up between lookups, so a list must
        // catch up with more than one at a time.
        if (step % 7 == 0) check(step);
        if (step % 25 == 0) {
            // Lookups made during a frame see the same as after it; the frame runs exactly the
            // components that were enabled when it began, in creation order.
            auto want = walk_updates(w);
            // The wanted list is taken before the frame and the record emptied, so only this
            // frame's updates are compared.
            updates.clear();
            w.tick(0.02f);
            EXPECT_EQ(updates, want) << "step " << step;
            check(step);
        }
        if (step % 600 == 599) {
            // Loads fall on steps 599, 1199, 1799, 2399 and 2999. 599 and 1799 leave 599 modulo
            // 1200 and load A; 1199 and 2399 load B.
            w.scenes().load_now(step % 1200 == 599 ? "A" : "B");
            // Makes loaded objects available to later changes. An object that survived the load
            // may be listed twice, which only makes it likelier to be picked.
            for (auto& o : w.objects())
                if (o->is_live()) keep(o.get());
            check(step);
        }
    }
    // The world belongs to the fixture and outlives the local vector, so the pointer must be
    // cleared before the test returns.
    g_updates = nullptr;
}

// The first lookup of a type meets components made long before it and ones waking in the
// same activation: an awake finds a component whose object wakes after its own.
TEST(LookupsOnLoad, AnAwakeFindsComponentsOfObjectsWokenAfterIt) {
    // Stores the answer seen inside awake, since by the time load_now returns the other object is
    // awake as well.
    struct Seeker : ComponentOf<Seeker> {
        bool found = false;
        void awake() override { found = world().find_component<Other>() != nullptr; }
    };
    World w;
    Seeker* seeker = nullptr;
    w.scenes().register_scene("S", [&](SceneBuild& b) {
        seeker = b.world().create("first")->add<Seeker>();
        b.world().create("second")->add<Other>();
    });
    // This also asks for the type while there is nothing to find, so the later lookups must notice
    // components that arrived after an empty answer.
    EXPECT_EQ(w.find_component<Other>(), nullptr) << "nothing is live before the load";
    ASSERT_TRUE(w.scenes().load_now("S"));
    EXPECT_TRUE(seeker->found);
    ASSERT_NE(w.find_component<Other>(), nullptr);
    EXPECT_EQ(&w.find_component<Other>()->object(), w.find("second"));
}

}  // namespace
