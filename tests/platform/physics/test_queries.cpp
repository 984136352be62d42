// Ray, line and sphere queries: layer masks, range, triggers, exact shapes, moved colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/physics/test_room.h"

namespace aranea::physics {
namespace {

using testing::TestRoom;

TEST(Layers, MasksAreOneExpression) {
    // Being a static assertion, this also requires both functions to be usable at compile time.
    static_assert(all_layers_except(11) == ~layer_bit(11));
    EXPECT_FALSE(mask_has(all_layers_except(11), 11));
    for (int l = 0; l < 32; ++l) {
        if (l == 11) continue;
        EXPECT_TRUE(mask_has(all_layers_except(11), l)) << l;
    }
    // A layer outside 0 to 31 gives an empty bit instead of a shift by an invalid amount, which
    // C++ leaves undefined. Excluding such a layer therefore excludes nothing.
    EXPECT_EQ(layer_bit(32), 0u);
    EXPECT_EQ(layer_bit(-1), 0u);
    EXPECT_EQ(all_layers_except(40), all_layers);
}

// Above the room: a layer-11 box at 10, a layer-0 box at 20, a layer-3 box at 45 and a
// trigger at 5, all on the line x = 0, y = 50 along +z.
struct RayLine : TestRoom {
    // Each box is 1 deep, so its near face is 0.5 before its centre: 9.5, 19.5, 44.5 and 4.5. The
    // trigger is created last although it is nearest, so creation order differs from distance
    // order.
    RayLine() {
        box("ignored", {0, 50, 10}, {1, 1, 1}, 11);
        box("target", {0, 50, 20}, {1, 1, 1}, 0);
        box("far", {0, 50, 45}, {1, 1, 1}, 3);
        box("volume", {0, 50, 5}, {1, 1, 1}, 0, true);
    }
};

TEST(Raycast, LayerMaskRangeAndTriggers) {
    RayLine room;
    struct Case {
        const char* what;
        LayerMask mask;
        float range;
        bool triggers;
        const char* hit;  // nullptr: no hit
        float distance;
    };
    // The ranges are chosen around the faces: 19 ends just short of 19.5, and 40 ends before 44.5
    // while 50 reaches it. The cases without triggers must pass through the volume at 4.5
    // unhindered.
    const Case cases[] = {
        {"everything", all_layers, 40, false, "ignored", 9.5f},
        {"the shot's mask skips layer 11", all_layers_except(11), 40, false, "target", 19.5f},
        {"range short of the target", all_layers_except(11), 19.0f, false, nullptr, 0},
        {"stops at 40", layer_bit(3), 40, false, nullptr, 0},
        {"reaches past 40 when asked", layer_bit(3), 50, false, "far", 44.5f},
        {"triggers when asked", all_layers_except(11), 40, true, "volume", 4.5f},
        {"empty mask", 0u, 100, true, nullptr, 0},
        {"zero range", all_layers, 0, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = room.physics->raycast({0, 50, 0}, {0, 0, 1}, c.range, c.mask, c.triggers);
        if (!c.hit) {
            EXPECT_FALSE(hit.has_value()) << (hit ? hit->object->name() : "");
            // Nothing is left to check for an expected miss, and the lines below would read an
            // empty optional.
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->object->name(), c.hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        // The ray starts at z = 0 and runs along z, so the hit point's z equals the distance. The
        // normal faces back towards the origin of the ray.
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
        ASSERT_NE(hit->collider, nullptr);
        EXPECT_EQ(&hit->collider->object(), hit->object);
    }
}

TEST(Raycast, DirectionNeedNotBeUnitAndZeroDirectionHitsNothing) {
    RayLine room;
    // The distance is in world units whatever the length of the direction; measured in multiples
    // of the vector it would be 19.5 / 7, about 2.8.
    auto hit = room.physics->raycast({0, 50, 0}, {0, 0, 7}, 40, all_layers_except(11));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 19.5f, 1e-3f);
    // A zero vector can't be normalised, so the result is empty rather than a hit with undefined
    // numbers.
    EXPECT_FALSE(room.physics->raycast({0, 50, 0}, {0, 0, 0}, 40));
}

TEST(Raycast, AllHitsComeNearestFirst) {
    RayLine room;
    auto hits = room.physics->raycast_all({0, 50, 0}, {0, 0, 1}, 100, all_layers, true);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.object->name());
    // The boxes were made in the order ignored, target, far, volume, so this sequence can come
    // from sorting by distance but not from creation order.
    EXPECT_EQ(names, (std::vector<std::string>{"volume", "ignored", "target", "far"}));
}

TEST(Raycast, LayerChangeAppliesAtOnce) {
    RayLine room;
    // There is no step or sync before the query, so the new layer must count for the very next
    // ray. The box at 9.5 was masked out before and now hides the target behind it.
    room.world.find("ignored")->set_layer(0);
    auto hit = room.physics->raycast({0, 50, 0}, {0, 0, 1}, 40, all_layers_except(11));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "ignored");
}

TEST(Linecast, StopsAtTheSegmentEnd) {
    RayLine room;
    // The segment ends at z = 15. The box at 9.5 is masked out and the target's face at 19.5 lies
    // beyond the end, so nothing is hit.
    EXPECT_FALSE(room.physics->linecast({0, 50, 0}, {0, 50, 15}, all_layers_except(11)));
    auto hit = room.physics->linecast({0, 50, 0}, {0, 50, 15}, all_layers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "ignored");
    hit = room.physics->linecast({0, 50, 0}, {0, 50, 30}, all_layers_except(11));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "target");
}

TEST(Raycast, SeesTheControllerCapsuleAndTheRoom) {
    TestRoom room;
    CharacterController* cc = room.controller("playe", {5, 0, 10});
    auto hit = room.physics->raycast({5, 0.9f, 0}, {0, 0, 1}, 40, all_layers_except(11));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "playe");
    // The controller is itself the collider that the ray reports; there is no separate shape
    // object to look up.
    EXPECT_EQ(hit->collider, cc);
    EXPECT_NEAR(hit->distance, 10 - 0.4f, 1e-3f);
    // The mesh floor from above, the stairs' landing from the side.
    hit = room.physics->raycast({-12, 5, -12}, {0, -1, 0}, 40);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "floor");
    EXPECT_NEAR(hit->distance, 5.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
}

// A spider's sight line starts inside its own collider: that collider does not block it,
// and the first thing met is the soldier's body capsule.
TEST(Linecast, StartsInsideItsOwnColliderAndSeesTheSoldierCapsule) {
    TestRoom room;
    core::Object* spider = room.world.create("Spider1");
    spider->transform().set_position({-12, 0.5f, 12});
    // The box reaches from z = 11 to 13 and the line starts at its centre, z = 12. Reporting the
    // box would make the spider block its own view.
    spider->add<BoxCollider>(glm::vec3(0.0f), glm::vec3(1.5f, 1.0f, 2.0f));
    CharacterController* cc = room.controller("Player", {-12, 0, 17});
    core::Object* capsule = room.world.create("playe", &cc->object());
    capsule->transform().set_local_position({0, 0.9f, 0});
    // This capsule is wider than the controller's, 0.45 against 0.4, and both stand on the same
    // axis.
    capsule->add<CapsuleCollider>(glm::vec3(0.0f), 0.45f, 1.9f);
    capsule->set_layer(0);
    // Set after the child's layer, and the child must still be hit, so a layer belongs to one
    // object and isn't passed down to its children.
    cc->object().set_layer(11);  // the controller itself is not what spiders look for
    auto hit = room.physics->linecast(spider->transform().position(), capsule->transform().position(),
                                      all_layers_except(11));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "playe");
    // A wall between them hides the soldier.
    room.box("cover", {-12, 1, 14.5f}, {3, 2, 0.2f});
    hit = room.physics->linecast(spider->transform().position(), capsule->transform().position(),
                                 all_layers_except(11));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "cover");
}

TEST(Raycast, ControllerCapsuleScalesWithItsObject) {
    TestRoom room;
    CharacterController* cc = room.controller("Player", {5, 0, 10});
    cc->object().transform().set_local_scale(glm::vec3(0.8f));
    // The step carries the new scale over to the physics shape before the rays are cast.
    room.step();
    auto hit = room.physics->raycast({5, 0.5f, 0}, {0, 0, 1}, 40);
    ASSERT_TRUE(hit);
    // The radius shrinks to 0.4 · 0.8 = 0.32, so the ray travels 9.68.
    EXPECT_NEAR(hit->distance, 10 - 0.4f * 0.8f, 1e-3f);
    // The top of the capsule came down with the scale, to 1.8 · 0.8 above the feet.
    auto over = room.physics->raycast({5, 1.6f, 0}, {0, 0, 1}, 40);
    // The ray at 1.6 is above the scaled top of 1.44 but would meet the unscaled capsule. It may
    // go on to hit part of the room, so any result other than the controller is accepted.
    EXPECT_TRUE(!over || over->object != &cc->object());
}

// A door on a hinge: the collider goes where the door goes.
TEST(Raycast, FollowsARotatedDoor) {
    // A moved collider can be brought up to date by a full step or by `sync_transforms` alone, and
    // both must give the same answers.
    for (bool by_step : {true, false}) {
        SCOPED_TRACE(by_step ? "after a step" : "after sync_transforms");
        TestRoom room;
        core::Object* hinge = room.world.create("hinge");
        hinge->transform().set_position({12, 0, -12});
        core::Object* door = room.world.create("puerta1", hinge);
        // The door's centre is 1 from the hinge, at (13, 1.5, -12), and the leaf is 0.1 thick. A
        // ray from z = -15 meets its face at -12.05, after 2.95.
        door->transform().set_local_position({1, 1.5f, 0});
        door->add<BoxCollider>(glm::vec3(0.0f), glm::vec3(2, 3, 0.1f));

        auto across = room.physics->raycast({13, 1.5f, -15}, {0, 0, 1}, 10);
        ASSERT_TRUE(across);
        EXPECT_EQ(across->object, door);
        EXPECT_NEAR(across->distance, 2.95f, 1e-3f);

        // Turning the parent swings the child around the hinge, so the door's centre moves as well
        // as its angle.
        hinge->transform().set_euler_angles({0, 90, 0});
        if (by_step) room.step();
        else room.physics->sync_transforms();
        glm::vec3 leaf = door->transform().position();
        EXPECT_NEAR(leaf.x, 12.0f, 1e-4f);

        auto through = room.physics->raycast({13, 1.5f, -15}, {0, 0, 1}, 10);
        EXPECT_FALSE(through.has_value()) << "the opening is free once the door turned";
        // The leaf now stands at x = 12 on one side of the hinge. Its z is read from the transform
        // so that the test doesn't depend on the direction of the turn. From x = 10 the face at
        // 11.95 is 1.95 away.
        auto along = room.physics->raycast({10, 1.5f, leaf.z}, {1, 0, 0}, 10);
        ASSERT_TRUE(along);
        EXPECT_EQ(along->object, door);
        EXPECT_NEAR(along->distance, 1.95f, 1e-3f);
    }
}

TEST(Raycast, DisabledAndDestroyedCollidersAreGone) {
    RayLine room;
    core::Object* ignored = room.world.find("ignored");
    // Disabling, enabling and deactivating each show in the very next query, with no step between.
    ignored->get<BoxCollider>()->set_enabled(false);
    EXPECT_EQ(room.physics->raycast({0, 50, 0}, {0, 0, 1}, 40)->object->name(), "target");
    ignored->get<BoxCollider>()->set_enabled(true);
    EXPECT_EQ(room.physics->raycast({0, 50, 0}, {0, 0, 1}, 40)->object->name(), "ignored");
    ignored->set_active(false);
    EXPECT_EQ(room.physics->raycast({0, 50, 0}, {0, 0, 1}, 40)->object->name(), "target");
    // Destruction is given a step before the query. With the first box inactive and the target
    // gone, the range has to grow to 100 to reach the far box at 44.5.
    room.world.destroy(room.world.find("target"));
    room.step();
    EXPECT_EQ(room.physics->raycast({0, 50, 0}, {0, 0, 1}, 100)->object->name(), "far");
}

// Sorted, so that a test can compare which colliders were found without depending on their order.
// Duplicates are kept, so a collider reported twice would fail the comparison. Capitals sort
// before lower case, which puts "Player" first.
std::vector<std::string> names_of(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->object().name());
    std::sort(out.begin(), out.end());
    return out;
}

// A blast of radius 2 at (0, 200, 0), far above the room.
TEST(OverlapSphere, FindsExactlyTheCollidersWithinTheRadius) {
    TestRoom room;
    const glm::vec3 c{0, 200, 0};
    auto at = [&](glm::vec3 d) { return c + d; };
    // Centre outside the radius, surface inside.
    room.box("big_box", at({2.5f, 0, 0}), {1.2f, 1.2f, 1.2f});
    // Bounds overlap the blast's bounds but the shape does not reach it.
    core::Object* off = room.world.create("diagonal_sphere");
    // The centre is 1.6 · √2 = 2.263 away, less the radius 0.2 leaves 2.063. That is outside 2 but
    // inside the wider blast of 2.2.
    off->transform().set_position(at({1.6f, 1.6f, 0}));
    off->add<SphereCollider>(glm::vec3(0.0f), 0.2f);
    // Bounds overlap, corner stays out: the corner nearest the centre is 2.12 away.
    room.box("corner_box", at({0, 1.7f, 1.7f}), {0.4f, 0.4f, 0.4f});
    // Turned 45° about y, a vertical edge points at the centre and reaches 1.93 from it;
    // unturned, its face would stay at 2.05.
    core::Object* turned = room.box("turned_box", at({0, 0, 2.35f}), {0.6f, 0.6f, 0.6f});
    // Half the diagonal of a 0.6 square is 0.424, so the edge comes to 2.35 - 0.424 = 1.926. A
    // test that ignored the rotation would leave this box out.
    turned->transform().set_euler_angles({0, 45, 0});
    // Inside, a capsule through the centre, a trigger and a controller.
    core::Object* cap = room.world.create("capsule");
    cap->transform().set_position(at({-1, 0, 0}));
    cap->add<CapsuleCollider>(glm::vec3(0.0f), 0.3f, 4.0f);
    room.box("volume", at({0, -1.5f, 0}), {1, 1, 1}, 0, true);
    room.controller("Player", at({0, 0.5f, -1.5f}));
    // Just outside on each side.
    room.box("outside_box", at({0, 0, -2.8f}), {1, 1, 1});
    core::Object* near_sphere = room.world.create("near_sphere");
    // The surface is at 2.31 - 0.3 = 2.01, just outside the radius. The sphere below reaches 2.29
    // - 0.3 = 1.99, just inside.
    near_sphere->transform().set_position(at({-2.31f, 0, 0}));
    near_sphere->add<SphereCollider>(glm::vec3(0.0f), 0.3f);
    core::Object* touching = room.world.create("touching_sphere");
    touching->transform().set_position(at({0, -2.29f, 0}));
    touching->add<SphereCollider>(glm::vec3(0.0f), 0.3f);
    // Well within the radius, so the mask alone decides whether it is found.
    room.box("spider", at({1, 0, 1}), {0.5f, 0.5f, 0.5f}, 11);

    // By default the query covers every layer and includes triggers, hence both the layer 11 box
    // and the volume.
    EXPECT_EQ(names_of(room.physics->overlap_sphere(c, 2.0f)),
              (std::vector<std::string>{"Player", "big_box", "capsule", "spider", "touching_sphere", "turned_box",
                                        "volume"}));
    // The mask removes the layer 11 box and the last argument removes the trigger; the solid
    // shapes stay the same.
    EXPECT_EQ(names_of(room.physics->overlap_sphere(c, 2.0f, all_layers_except(11), false)),
              (std::vector<std::string>{"Player", "big_box", "capsule", "touching_sphere", "turned_box"}));
    // A little wider brings the near misses in, and only them.
    EXPECT_EQ(names_of(room.physics->overlap_sphere(c, 2.2f, all_layers_except(11), false)),
              (std::vector<std::string>{"Player", "big_box", "capsule", "corner_box", "diagonal_sphere",
                                        "near_sphere", "touching_sphere", "turned_box"}));
    // A radius of zero is valid input and gives an empty list.
    EXPECT_TRUE(room.physics->overlap_sphere(c, 0.0f).empty());
}

TEST(OverlapSphere, ReturnsCollidersInRegistrationOrder) {
    TestRoom room;
    const glm::vec3 c{0, 300, 0};
    std::vector<std::string> made;
    for (int i = 0; i < 6; ++i) {
        // Names count down from Spider6 to Spider1, so alphabetical order is the reverse of
        // creation order and can't pass by chance.
        std::string n = "Spider" + std::to_string(6 - i);
        // All centres lie on a circle of radius 1, inside the blast and equally far from its
        // centre, so distance gives no order either.
        room.box(n, c + glm::vec3(std::cos(i * 1.0f), 0, std::sin(i * 1.0f)), {0.3f, 0.3f, 0.3f});
        made.push_back(n);
    }
    std::vector<std::string> got;
    // Collected directly, because `names_of` would sort away the order being tested.
    for (Collider* col : room.physics->overlap_sphere(c, 2.0f)) got.push_back(col->object().name());
    EXPECT_EQ(got, made);
}

TEST(OverlapSphere, SeesScaledColliders) {
    TestRoom room;
    const glm::vec3 c{0, 400, 0};
    core::Object* o = room.box("scaled", c + glm::vec3(3, 0, 0), {1, 1, 1});
    // The box's near face is at 3 - 0.5 = 2.5, out of reach before scaling.
    EXPECT_TRUE(room.physics->overlap_sphere(c, 2.0f).empty());
    o->transform().set_local_scale(glm::vec3(3.0f));  // reaches to x = 1.5
    // Passes the new scale to the physics shape without running a step; the near face is then at 3
    // - 1.5 = 1.5.
    room.physics->sync_transforms();
    EXPECT_EQ(names_of(room.physics->overlap_sphere(c, 2.0f)), (std::vector<std::string>{"scaled"}));
}

}  // namespace
}  // namespace aranea::physics
