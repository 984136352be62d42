// Trigger crossings and collision contacts, delivered to the components of both objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/test_room.h"

namespace aranea::physics {
namespace {

using testing::TestRoom;

// Events are kept in arrival order, so comparing a whole log checks both the count and the
// sequence. The other object's name is copied into the string, which leaves the log readable after
// that object is destroyed. Contacts are stored by value, but their `other` pointers are usable
// just while the object lives.
struct Recorder : core::ComponentOf<Recorder> {
    std::vector<std::string> log;
    std::vector<core::Contact> contacts;
    void on_trigger_enter(core::Object& o) override { log.push_back("enter:" + o.name()); }
    void on_trigger_exit(core::Object& o) override { log.push_back("exit:" + o.name()); }
    void on_collision(const core::Contact& c) override { contacts.push_back(c); }
};

using Log = std::vector<std::string>;

// Two trigger volumes that overlap each other, high above the room (no floor contact).
struct Volumes : TestRoom {
    core::Object* a;
    core::Object* b;
    Recorder* ra;
    Recorder* rb;
    Volumes() {
        // A spans x from -2 to 2 and B from 0 to 4, so x = -1 is in A alone and x = 1 is in both.
        // Neither has a body, and their mutual overlap puts nothing in either log.
        a = box("A", {0, 100, 0}, {4, 4, 4}, 0, true);
        b = box("B", {2, 100, 0}, {4, 4, 4}, 0, true);
        ra = a->add<Recorder>();
        rb = b->add<Recorder>();
    }
};

// The kinds differ in what drives the motion: edits of the transform, calls to `move`, or a
// velocity that the simulation integrates.
enum class MoverKind { kinematic_body, controller, dynamic_body, fast_dynamic_body };

// One trigger of three boxes in an L, high above the room: walking from box to box along it is
// one stay inside; the gap between two separate boxes is a way out and back in.
TEST(Triggers, ABoxSetIsOneVolumeAcrossItsSeams) {
    // Each pair is a centre and a full size. Boxes of size 4 at 0, 4 and 8 share faces at x = 2
    // and x = 6; without the middle one, x from 2 to 6 is empty.
    struct Case { const char* what; std::vector<std::pair<glm::vec3, glm::vec3>> boxes; Log want; };
    const Case cases[] = {
        {"boxes that touch", {{{0, 100, 0}, {4, 4, 4}}, {{4, 100, 0}, {4, 4, 4}}, {{8, 100, 0}, {4, 4, 4}}},
         {"enter:Player", "exit:Player"}},
        {"boxes with a gap", {{{0, 100, 0}, {4, 4, 4}}, {{8, 100, 0}, {4, 4, 4}}},
         {"enter:Player", "exit:Player", "enter:Player", "exit:Player"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoom room;
        core::Object* v = room.world.create("V");
        auto* set = v->add<BoxSetCollider>(true);
        for (auto& [centre, size] : c.boxes) set->add_box(centre, size);
        Recorder* rv = v->add<Recorder>();
        // The capsule is 1.8 high and stands on its position, so feet at 99.1 put its middle at y
        // = 100, the height of the boxes.
        CharacterController* cc = room.controller("Player", {-6, 99.1f, 0});
        // 100 moves of 0.2 lead from -6 to 14, clear of the last face at x = 10. The capsule is
        // 0.8 wide, so it spends many steps wholly inside the gap of 4 and the exit there can't be
        // skipped.
        for (int i = 0; i < 100; ++i) {
            cc->move({0.2f, 0, 0});
            room.step();
        }
        EXPECT_GT(cc->object().transform().position().x, 12.0f);
        EXPECT_EQ(rv->log, c.want);
        bool found = false;
        // The query includes triggers by default. It probes the centre of the last box, which
        // shows that boxes added after the first one are registered too.
        for (Collider* col : room.physics->overlap_sphere(c.boxes.back().first, 0.1f)) found |= &col->object() == v;
        EXPECT_TRUE(found) << "the last box is part of the volume";
    }
}

// Sweeps a mover along x from -6 to +8 through both volumes at y = 100.
TEST(Triggers, EachCrossingFiresEnterAndExitOnceOnBothSides) {
    for (MoverKind kind : {MoverKind::kinematic_body, MoverKind::controller, MoverKind::dynamic_body,
                           MoverKind::fast_dynamic_body}) {
        SCOPED_TRACE(int(kind));
        // A fresh world for each kind, so the logs start empty and one mover can't leave events
        // behind for the next.
        Volumes v;
        core::Object* m = nullptr;
        CharacterController* cc = nullptr;
        RigidBody* body = nullptr;
        if (kind == MoverKind::controller) {
            cc = v.controller("Player", {-6, 99.1f, 0});
            m = &cc->object();
        } else {
            m = v.world.create("Player");
            m->transform().set_position({-6, 100, 0});
            m->add<SphereCollider>(glm::vec3(0.0f), 0.5f);
            body = m->add<RigidBody>();
            body->set_kinematic(kind == MoverKind::kinematic_body);
            // Without gravity the body keeps y = 100, which the height check at the end relies on.
            // The controller needs no such setting, as it goes just where `move` sends it.
            body->set_use_gravity(false);
            // At 0.02 s a step, 10 m/s is 0.2 per step, the same pace as the kinematic body and
            // the controller.
            if (kind == MoverKind::dynamic_body) body->set_velocity({10, 0, 0});
            // Swept each step for its speed, yet volumes do not stop it.
            if (kind == MoverKind::fast_dynamic_body) body->set_velocity({30, 0, 0});
        }
        // Added before the first step, while the mover is still outside both volumes, so no enter
        // can be missed.
        Recorder* rm = m->add<Recorder>();
        // 70 steps of 0.2 cover 14 units, from -6 to 8. The fast body covers 0.6 per step, more
        // than its radius, and ends much further out.
        for (int i = 0; i < 70; ++i) {
            if (kind == MoverKind::kinematic_body) m->transform().translate({0.2f, 0, 0}, true);
            if (cc) cc->move({0.2f, 0, 0});
            v.step();
        }
        // Beyond 6 the mover has left B, whose far face is at x = 4, so the exits must have been
        // delivered by now.
        EXPECT_GT(m->transform().position().x, 6.0f);
        EXPECT_EQ(v.ra->log, (Log{"enter:Player", "exit:Player"}));
        EXPECT_EQ(v.rb->log, (Log{"enter:Player", "exit:Player"}));
        // The order follows from the faces. A sphere of radius 0.5 meets A at x = -2.5 and B at
        // -0.5, then leaves A at 2.5 and B at 4.5. These points are at least 2 apart, so even the
        // fast body has them in different steps.
        EXPECT_EQ(rm->log, (Log{"enter:A", "enter:B", "exit:A", "exit:B"}));
        // Volumes are not solid: no contacts, the mover went straight through.
        EXPECT_TRUE(rm->contacts.empty());
        EXPECT_NEAR(m->transform().position().y, kind == MoverKind::controller ? 99.1f : 100.0f, 1e-3f);
    }
}

TEST(Triggers, StaticCollidersMovedByHandFireNothing) {
    Volumes v;
    core::Object* m = v.world.create("Player");
    m->transform().set_position({-6, 100, 0});
    // There is no `RigidBody` and no controller here, so this collider counts as static. The path
    // is the same one that gives four events for a mover, which makes the missing body the sole
    // difference.
    m->add<SphereCollider>(glm::vec3(0.0f), 0.5f);
    for (int i = 0; i < 70; ++i) {
        m->transform().translate({0.2f, 0, 0}, true);
        v.step();
    }
    EXPECT_TRUE(v.ra->log.empty());
    EXPECT_TRUE(v.rb->log.empty());
}

TEST(Triggers, ExitWhenTheMoverIsDestroyedOrDeactivated) {
    Volumes v;
    // The step is part of the helper because an overlap is found during a step, not when the
    // controller is created. At x = -1 with radius 0.4 the capsule lies inside A and short of B.
    auto make = [&] {
        CharacterController* cc = v.controller("Player", {-1, 99.1f, 0});
        v.step();
        return &cc->object();
    };
    core::Object* m = make();
    EXPECT_EQ(v.ra->log, (Log{"enter:Player"}));
    // Deactivation delivers the exit within the call; the next check runs before another step.
    m->set_active(false);
    EXPECT_EQ(v.ra->log, (Log{"enter:Player", "exit:Player"}));
    // Idle steps while inactive must add nothing. The later comparison would show a repeated exit
    // or an early enter.
    v.step(3);
    // Coming back counts as a new crossing, so a second enter is due, and it takes a step to
    // arrive.
    m->set_active(true);
    v.step();
    EXPECT_EQ(v.ra->log, (Log{"enter:Player", "exit:Player", "enter:Player"}));
    // The log is read after further steps, so this fixes that exactly one exit comes from the
    // destruction, not the moment at which it comes.
    v.world.destroy(m);
    v.step(3);
    EXPECT_EQ(v.ra->log, (Log{"enter:Player", "exit:Player", "enter:Player", "exit:Player"}));
    EXPECT_TRUE(v.rb->log.empty());  // x = -1 is outside B's span of [0, 4]
}

TEST(Triggers, ExitWhenTheVolumeGoesOrIsDisabled) {
    Volumes v;
    // At x = 1 the capsule covers 0.6 to 1.4, inside the overlap of A and B, so one step yields
    // both enters.
    CharacterController* cc = v.controller("Player", {1, 99.1f, 0});
    Recorder* rm = cc->object().add<Recorder>();
    v.step();
    EXPECT_EQ(rm->log, (Log{"enter:A", "enter:B"}));
    // Disabling the collider ends the stay in the same call and tells both sides, although both
    // objects remain alive and active.
    v.b->get<BoxCollider>()->set_enabled(false);
    EXPECT_EQ(rm->log, (Log{"enter:A", "enter:B", "exit:B"}));
    EXPECT_EQ(v.rb->log, (Log{"enter:Player", "exit:Player"}));
    // A's own recorder goes with it, so from here on the mover's log is the one to read.
    v.world.destroy(v.a);
    v.step();
    EXPECT_EQ(rm->log, (Log{"enter:A", "enter:B", "exit:B", "exit:A"}));
    // More steps must not repeat an exit for a pair that has already ended.
    v.step(5);
    EXPECT_EQ(rm->log.size(), 4u);
}

// Trigger tests keep state per pair between steps; a volume that changes shape, or is replaced
// by another of a different kind, while a mover stays inside must answer for its new shape.
TEST(Triggers, AVolumeReshapedWhileOccupiedAnswersForItsNewShape) {
    enum class Change { shrink_box, shrink_sphere, box_replaced_by_sphere };
    for (Change change : {Change::shrink_box, Change::shrink_sphere, Change::box_replaced_by_sphere}) {
        SCOPED_TRACE(int(change));
        TestRoom room;
        core::Object* v = room.world.create("V");
        v->transform().set_position({0, 100, 0});
        auto* box = change != Change::shrink_sphere ? v->add<BoxCollider>(glm::vec3(0.0f), glm::vec3(8.0f), true) : nullptr;
        auto* sphere = change == Change::shrink_sphere ? v->add<SphereCollider>(glm::vec3(0.0f), 4.0f, true) : nullptr;
        Recorder* rv = v->add<Recorder>();
        CharacterController* cc = room.controller("Player", {3, 99.1f, 0});
        room.step(3);
        ASSERT_EQ(rv->log, (Log{"enter:Player"}));
        // The mover stands 3 m from the centre: a 1 m volume no longer reaches it.
        switch (change) {
            case Change::shrink_box: box->set_size(glm::vec3(2.0f)); break;
            case Change::shrink_sphere: sphere->set_radius(1.0f); break;
            case Change::box_replaced_by_sphere:
                room.world.destroy(box);
                sphere = v->add<SphereCollider>(glm::vec3(0.0f), 1.0f, true);
                break;
        }
        room.step(3);
        EXPECT_EQ(rv->log, (Log{"enter:Player", "exit:Player"}));
        if (box && change == Change::shrink_box) box->set_size(glm::vec3(8.0f));
        else sphere->set_radius(4.0f);
        room.step(3);
        EXPECT_EQ(rv->log, (Log{"enter:Player", "exit:Player", "enter:Player"}));
        cc->move({20, 0, 0});
        room.step(3);
        EXPECT_EQ(rv->log, (Log{"enter:Player", "exit:Player", "enter:Player", "exit:Player"}));
    }
}

// A volume turned 45 degrees about y (a door's trigger) and a kinematic body whose box sits off
// its object's origin (a spider's): whether they touch follows the turned box, not its world
// bounds, and the body's box, not its origin. Each case puts the body's box centre somewhere
// and steps once.
TEST(Triggers, TurnedVolumesAndOffCentreBodiesTouchByTheirShapes) {
    struct Case { const char* what; glm::vec3 box_centre; bool touching; };
    // The volume: a 4 m cube at (0, 100, 0), turned 45 degrees; its corners reach 2.83 m along x.
    const Case cases[] = {
        {"deep inside", {0.5f, 100, 0.5f}, true},
        {"inside the turned box near its corner on x", {2.2f, 100, 0}, true},
        {"within the world bounds but beyond the turned face", {2.0f, 100, 2.0f}, false},
        {"reaching across a turned face", {1.55f, 100, 1.55f}, true},
        {"clear of everything", {6, 100, 0}, false},
        {"reaching 1 cm into the top face", {0, 102.19f, 0}, true},
        {"1 cm above the top face", {0, 102.21f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoom room;
        core::Object* v = room.box("V", {0, 100, 0}, glm::vec3(4.0f), 0, true);
        v->transform().set_euler_angles({0, 45, 0});
        Recorder* rv = v->add<Recorder>();
        core::Object* m = room.world.create("Body");
        // The 0.4 m box sits 1.5 m ahead of (along -z) and 1 m above the object's origin.
        const glm::vec3 offset(0, 1.0f, -1.5f);
        m->transform().set_position(c.box_centre - offset);
        m->add<BoxCollider>(offset, glm::vec3(0.4f));
        m->add<RigidBody>()->set_kinematic(true);
        room.step();
        EXPECT_EQ(rv->log, c.touching ? Log{"enter:Body"} : Log{});
    }
}

TEST(Triggers, AHandlerThatDestroysTheOtherSideIsSafe) {
    // Destroys the other object in the middle of event delivery, while the physics system still
    // has the second side of the pair to inform.
    struct Destroyer : core::ComponentOf<Destroyer> {
        int enters = 0;
        void on_trigger_enter(core::Object& o) override {
            ++enters;
            world().destroy(&o);
        }
    };
    Volumes v;
    Destroyer* d = v.a->add<Destroyer>();
    CharacterController* cc = v.controller("Player", {-1, 99.1f, 0});
    Recorder* rm = cc->object().add<Recorder>();
    auto keep = rm->weak_self().lock();  // the recorder outlives its destroyed object
    // Three steps, so that a pair left over from the destroyed object would show up as another
    // enter or exit.
    v.step(3);
    EXPECT_EQ(d->enters, 1);
    // The destroyed side still hears of the enter but gets no exit, whereas A, which survives,
    // gets both.
    EXPECT_EQ(rm->log, (Log{"enter:A"}));
    EXPECT_EQ(v.world.find("Player"), nullptr);
    EXPECT_EQ(v.ra->log, (Log{"enter:Player", "exit:Player"}));
}

// The soldier's name is what volumes look at: deliver the other object, not a collider.
TEST(Triggers, OtherIsTheObjectCarryingTheCollider) {
    Volumes v;
    core::Object* soldier = v.world.create("Player");
    soldier->transform().set_position({-1, 99.1f, 0});
    auto* cc = soldier->add<CharacterController>(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
    // The child is at local height 0.9, which makes its capsule coincide with the controller's.
    // Both touch A, yet one enter is expected, and it carries the name of the controller's object.
    core::Object* capsule = v.world.create("playe", soldier);
    capsule->transform().set_local_position({0, 0.9f, 0});
    capsule->add<CapsuleCollider>(glm::vec3(0.0f), 0.4f, 1.8f);
    v.step();
    EXPECT_EQ(v.ra->log, (Log{"enter:Player"}));
    (void)cc;
}

struct Drop : TestRoom {
    core::Object* ball;
    core::Object* table;
    Recorder* rball;
    Recorder* rtable;
    // The table's top is at y = 1, so a ball of radius 0.25 rests with its centre at 1.25. From
    // the default height it falls 2.75, which takes about 0.75 s or 38 steps.
    explicit Drop(float start_y = 4.0f) {
        table = box("table", {12, 0.5f, 12}, {1, 1, 1});
        rtable = table->add<Recorder>();
        ball = world.create("granada");
        ball->transform().set_position({12, start_y, 12});
        ball->add<SphereCollider>(glm::vec3(0.0f), 0.25f);
        ball->add<RigidBody>()->set_mass(0.4f);
        rball = ball->add<Recorder>();
    }
};

TEST(Contacts, AFallingSphereLandsOnTheBoxWithOneContact) {
    Drop d;
    // 150 steps are 3 s: the fall takes the first quarter, and the rest is for settling.
    d.step(150);
    glm::vec3 p = d.ball->transform().position();
    EXPECT_NEAR(p.y, 1.25f, 0.02f);
    EXPECT_NEAR(p.x, 12.0f, 0.01f);
    EXPECT_NEAR(p.z, 12.0f, 0.01f);
    EXPECT_LT(glm::length(d.ball->get<RigidBody>()->velocity()), 0.05f);
    // A contact is reported when the touch begins, not on every step of resting; otherwise there
    // would be about a hundred entries.
    ASSERT_EQ(d.rball->contacts.size(), 1u);
    const core::Contact& c = d.rball->contacts[0];
    EXPECT_EQ(c.other, d.table);
    EXPECT_GT(c.normal.y, 0.99f);  // pushes the ball up, away from the table
    EXPECT_GT(c.impulse, 0.0f);
    EXPECT_NEAR(c.point.y, 1.0f, 0.02f);
    ASSERT_EQ(d.rtable->contacts.size(), 1u);
    EXPECT_EQ(d.rtable->contacts[0].other, d.ball);
    // Each side receives a normal that points towards itself, so the table's copy is the ball's
    // with the sign turned.
    EXPECT_LT(d.rtable->contacts[0].normal.y, -0.99f);
}

TEST(Contacts, FallTimeFollowsGravitySettings) {
    struct Case { const char* what; glm::vec3 gravity; bool use_gravity; float y_after_half_second; };
    // Free fall from 4 m for 0.5 s: 4 - g t²/2 (semi-implicit steps land within a few cm).
    const Case cases[] = {
        {"default gravity", {0, -9.81f, 0}, true, 4.0f - 9.81f * 0.125f},
        {"no gravity on the body", {0, -9.81f, 0}, false, 4.0f},
        {"weak world gravity", {0, -2.0f, 0}, true, 4.0f - 2.0f * 0.125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drop d;
        d.physics->set_gravity(c.gravity);
        EXPECT_EQ(d.physics->gravity(), c.gravity);
        d.ball->get<RigidBody>()->set_use_gravity(c.use_gravity);
        // 25 steps of 0.02 s make the half second. Velocity is updated before position, so the
        // ball falls 9.81 · 0.0004 · 325 = 1.275 instead of 1.226; that gap of 0.049 is why the
        // tolerance is 0.06.
        d.step(25);
        EXPECT_NEAR(d.ball->transform().position().y, c.y_after_half_second, 0.06f);
        EXPECT_TRUE(d.rball->contacts.empty());
    }
}

TEST(Contacts, ImpulseAndVelocityAndTeleport) {
    Drop d(1.5f);
    auto* rb = d.ball->get<RigidBody>();
    d.step(50);  // at rest on the table
    // An impulse is mass times the change in speed: 0.4 · 5 = 2. After one step gravity has taken
    // off about 0.2, leaving roughly 4.8.
    rb->add_impulse({0, 0.4f * 5.0f, 0});  // 5 m/s up
    d.step(1);
    EXPECT_GT(rb->velocity().y, 4.0f);
    d.ball->transform().set_position({-12, 3, -12});  // the object is moved: the body follows
    // Moving the object is separate from its speed. Clearing the upward speed lets the drop from y
    // = 3 start at rest and finish well within the 2 s that follow.
    rb->set_velocity({0, 0, 0});
    d.step(100);
    glm::vec3 p = d.ball->transform().position();
    EXPECT_NEAR(p.x, -12.0f, 0.01f);
    EXPECT_NEAR(p.y, 0.25f, 0.02f);  // on the mesh floor
    // At least one contact with the table and one with the floor. The count is left open, and the
    // last entry decides where the ball ended up.
    ASSERT_GE(d.rball->contacts.size(), 2u);
    EXPECT_EQ(d.rball->contacts.back().other->name(), "floor");
}

TEST(Contacts, KinematicBodyFollowsItsObjectAndReportsVelocity) {
    TestRoom room;
    core::Object* lift = room.box("lift", {0, 50, 0}, {1, 1, 1});
    auto* rb = lift->add<RigidBody>();
    // A kinematic body isn't pulled by gravity, so the height after the loop is the sum of the
    // moves: 50 + 10 · 0.1 = 51.
    rb->set_kinematic(true);
    for (int i = 0; i < 10; ++i) {
        lift->transform().translate({0, 0.1f, 0}, true);
        room.step();
    }
    // The velocity comes from the motion of the object: 0.1 per step of 0.02 s is 5 m/s.
    EXPECT_NEAR(rb->velocity().y, 5.0f, 0.01f);
    EXPECT_NEAR(lift->transform().position().y, 51.0f, 1e-4f);
    // The collider has moved along: the box's top is at 51.5, so a ray from 60 meets it after 8.5.
    auto hit = room.physics->raycast({0, 60, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, lift);
    EXPECT_NEAR(hit->distance, 60 - 51.5f, 1e-3f);
}

TEST(Contacts, RemovingTheBodyLeavesAStaticCollider) {
    Drop d;
    // After 0.2 s the ball has dropped about 0.2 and is still in mid-air, so a collider that kept
    // falling would be noticed.
    d.step(10);
    float y = d.ball->transform().position().y;
    // Destroys the component, not the object; the sphere collider stays behind.
    d.world.destroy(d.ball->get<RigidBody>());
    d.step(20);
    // Exact equality is intended: once the body is gone, the steps must not write to this
    // transform at all.
    EXPECT_EQ(d.ball->transform().position().y, y);
    auto hit = d.physics->raycast({12, 10, 12}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, d.ball);
}

TEST(Contacts, ABodyIgnoresTheCollidersOfItsOwnObjectTree) {
    Drop d;
    // A part hanging from the falling ball, overlapping it.
    core::Object* part = d.world.create("part", d.ball);
    // The centres are 0.2 apart and the radii add up to 0.45, so the two overlap from the start.
    // If they collided, the solver would push the ball off its line and away from its resting
    // height.
    part->transform().set_local_position({0, 0.2f, 0});
    part->add<SphereCollider>(glm::vec3(0.0f), 0.2f);
    d.step(150);
    glm::vec3 p = d.ball->transform().position();
    EXPECT_NEAR(p.y, 1.25f, 0.02f);
    EXPECT_NEAR(p.x, 12.0f, 0.01f);
    for (auto& c : d.rball->contacts) EXPECT_NE(c.other, part);
}

// The same inputs give the same world, bit for bit.
TEST(Physics, RunsAreDeterministic) {
    // Each call builds its own world and returns plain numbers, so the two runs share nothing.
    auto run = [] {
        TestRoom room;
        std::vector<core::Object*> balls;
        for (int i = 0; i < 5; ++i) {
            core::Object* b = room.world.create("leg" + std::to_string(i));
            // Neighbours are offset by 0.1 in x and 0.7 in y. With radius 0.1 and height 0.8 they
            // overlap slightly from the start, so the solver has contacts to resolve from the
            // first step.
            b->transform().set_position({11.8f + 0.1f * i, 3.0f + 0.7f * i, 12.1f});
            b->add<CapsuleCollider>(glm::vec3(0.0f), 0.1f, 0.8f);
            b->add<RigidBody>()->set_velocity({0.5f * i, 0, -0.3f * i});
            balls.push_back(b);
        }
        room.box("table", {12, 0.5f, 12}, {1, 1, 1});
        CharacterController* cc = room.controller("Player", {1, 0, 0});
        std::vector<float> out;
        for (int s = 0; s < 200; ++s) {
            // A velocity times the step length: 0.08 forward, 0.49 down and 0.01 sideways per
            // step. The downward part keeps the controller pressed to the ground.
            cc->move(glm::vec3(4.0f, -24.5f, 0.5f) * 0.02f);
            room.step();
        }
        for (auto* b : balls) {
            glm::vec3 p = b->transform().position();
            glm::quat q = b->transform().rotation();
            // Rotation is included because a difference in spin may show before one in position.
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        glm::vec3 p = cc->transform().position();
        out.insert(out.end(), {p.x, p.y, p.z});
        return out;
    };
    auto a = run();
    auto b = run();
    // Compares the floats exactly, without a tolerance, since a small drift would already break
    // repeatability.
    EXPECT_EQ(a, b);
}

// Pushes its body every physics step.
struct Thruster : core::ComponentOf<Thruster> {
    glm::vec3 amount{0.0f};
    ForceMode mode = ForceMode::force;
    // A force acts for one step, so it has to be added again each time. The object must carry a
    // `RigidBody`, as the result of `get` is used directly.
    void fixed_update() override { object().get<RigidBody>()->add_force(amount, mode); }
};

TEST(Bodies, ForcesActOverTheNextStep) {
    struct Case { const char* what; ForceMode mode; float scale; float expect_y; };
    // A 0.4 kg ball high above the room: a force that cancels its weight keeps it hovering.
    const float m = 0.4f, g = 9.81f;
    // The weight is 0.4 · 9.81 = 3.924. Twice that leaves a net g upwards, so after 1 s the ball
    // is at 50 + 4.905; with no force it is at 50 - 4.905. In acceleration mode the mass drops
    // out, so g alone balances gravity.
    const Case cases[] = {
        {"force cancelling the weight", ForceMode::force, m * g, 50.0f},
        {"acceleration cancelling gravity", ForceMode::acceleration, g, 50.0f},
        {"twice the weight lifts it", ForceMode::force, 2 * m * g, 50.0f + 0.5f * g * 1.0f},
        {"nothing: it falls", ForceMode::force, 0.0f, 50.0f - 0.5f * g * 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoom room;
        core::Object* ball = room.world.create("ball");
        ball->transform().set_position({0, 50, 0});
        ball->add<SphereCollider>(glm::vec3(0.0f), 0.25f);
        ball->add<RigidBody>()->set_mass(m);
        auto* t = ball->add<Thruster>();
        t->amount = {0, c.scale, 0};
        t->mode = c.mode;
        room.step(50);
        // Over 50 steps the stepwise sum is 9.81 · 0.0004 · 1275 = 5.003 against the ideal 4.905.
        // The tolerance of 0.15 covers that difference of about 0.1.
        EXPECT_NEAR(ball->transform().position().y, c.expect_y, 0.15f);
    }
}

TEST(Bodies, VelocityChangeIgnoresMassAndRestingBodiesSleep) {
    Drop d;
    auto* rb = d.ball->get<RigidBody>();
    // A large mass makes the modes easy to tell apart: the value 3 as an impulse would give 3 / 20
    // = 0.15 m/s, not 3.
    rb->set_mass(20.0f);
    d.step(200);
    EXPECT_TRUE(rb->is_sleeping());
    // The body wakes and its velocity changes within the call, before any step. If it stayed
    // asleep, the push would have no effect on the next one.
    rb->add_force({0, 3, 0}, ForceMode::velocity_change);
    EXPECT_FALSE(rb->is_sleeping());
    EXPECT_NEAR(rb->velocity().y, 3.0f, 1e-4f);
    d.step(1);
    // One step at 3 - 0.196 = 2.804 m/s lifts the ball by 0.056, just over the 0.04 asked for.
    EXPECT_GT(d.ball->transform().position().y, 1.25f + 0.04f);
}

TEST(Bodies, FrozenRotationStaysUpright) {
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        TestRoom room;
        core::Object* leg = room.world.create("leg");
        leg->transform().set_position({-12, 2, -12});
        // Starting with a tilt makes the unfrozen capsule fall over for certain; perfectly
        // upright, it might balance.
        leg->transform().set_euler_angles({0, 0, 30});
        leg->add<CapsuleCollider>(glm::vec3(0.0f), 0.1f, 1.0f);
        auto* rb = leg->add<RigidBody>();
        rb->set_freeze_rotation(frozen);
        room.step(100);
        float tilt = leg->transform().euler_angles().z;
        if (frozen) EXPECT_NEAR(tilt, 30.0f, 0.01f);
        else EXPECT_GT(std::fabs(tilt - 30.0f), 20.0f);  // it toppled onto its side
    }
}

// A grenade-sized ball thrown hard at the thin wall stops at it instead of stepping past it.
TEST(Bodies, FastSmallBodiesDoNotPassThinWalls) {
    // These speeds cover 0.2, 1.2 and 3 units per step, while the ball is 0.16 across. Checking
    // just the end positions of a step could miss the wall in all three cases.
    for (float speed : {10.0f, 60.0f, 150.0f}) {
        SCOPED_TRACE(speed);
        TestRoom room;
        core::Object* ball = room.world.create("granada");
        ball->transform().set_position({0, 1.5f, -3});
        ball->add<SphereCollider>(glm::vec3(0.0f), 0.08f);
        auto* rb = ball->add<RigidBody>();
        rb->set_use_gravity(false);
        rb->set_velocity({0, 0, -speed});
        auto* rec = ball->add<Recorder>();
        room.step(30);
        // The ball flies towards -z, so a larger z means that it is still on the side it came
        // from.
        EXPECT_GT(ball->transform().position().z, testing::RoomLayout::thin_wall_z) << "passed the wall";
        ASSERT_FALSE(rec->contacts.empty());
        EXPECT_EQ(rec->contacts.front().other->name(), "thin_wall");
    }
}

// Colliders made before the physics system was added are taken in at its first step.
TEST(Physics, AdoptsCollidersEnabledBeforeTheSystemExisted) {
    // A bare world is needed here, as `TestRoom` already comes with a physics system.
    core::World world;
    core::Object* box = world.create("crate");
    box->transform().set_position({0, 5, 0});
    box->add<BoxCollider>(glm::vec3(0.0f), glm::vec3(1.0f));
    core::Object* ball = world.create("ball");
    ball->transform().set_position({0, 8, 0});
    ball->add<SphereCollider>(glm::vec3(0.0f), 0.5f);
    ball->add<RigidBody>();
    auto* phys = world.add_system<PhysicsWorld>();
    // Adding the system alone makes nothing visible to queries; the colliders are taken in by the
    // first tick below.
    EXPECT_FALSE(phys->raycast({0, 20, 0}, {0, -1, 0}, 30).has_value());
    for (int i = 0; i < 100; ++i) world.tick(0.02f);
    auto hit = phys->raycast({0, 20, 0}, {0, -1, 0}, 30);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, ball);
    // The crate has no body and stays put with its top at 5.5, so a ball of radius 0.5 rests at 6.
    EXPECT_NEAR(ball->transform().position().y, 6.0f, 0.02f);  // resting on the crate
}

TEST(Physics, TemplatesCopyCollidersThatRegisterOnTheirOwn) {
    TestRoom room;
    core::Object* tpl = room.world.create_template("Spider");
    tpl->add<SphereCollider>(glm::vec3(0, 0.5f, 0), 0.5f);
    // A template's collider stays out of the physics world, so queries and contacts can't meet it.
    EXPECT_FALSE(tpl->get<SphereCollider>()->registered());
    // The copy is registered by the time this returns, and the ray below finds it without a step.
    // Its centre is at 60.5 and its top at 61, which gives a distance of 9.
    core::Object* s = room.world.instantiate(*tpl, {3, 60, 3}, glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(s->get<SphereCollider>()->registered());
    auto hit = room.physics->raycast({3, 70, 3}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, s);
    EXPECT_NEAR(hit->distance, 70 - 61.0f, 1e-3f);
}

}  // namespace
}  // namespace aranea::physics
