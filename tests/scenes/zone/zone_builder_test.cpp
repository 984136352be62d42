/*
 * Builds the shared test zone into a live world with physics and inspects the result from outside:
 * by object name and tag, by parentage, by raycasts and sphere overlaps, and by comparing the
 * built meshes with the model. The fixture loads the text, builds it and steps the world once
 * before each test body. Since gtest makes a new fixture per test, one test may swing a door
 * without disturbing another. The last two tests do without the fixture, because one needs a world
 * the builder has not touched and the other needs different build options.
 */
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"

#include <cmath>
#include <map>
#include "scenes/zone/test_zone_text.h"
#include "scenes/zone/zone_builder.h"
#include "scenes/zone/zone_loader.h"

namespace aranea::zone {
namespace {

// The world is declared first and so destroyed last, after the build result that holds pointers to
// its objects.
class ZoneBuilderTest : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests can use the model, the
    // build and the physics pointer without checking them again.
    void SetUp() override {
        physics = world.add_system<physics::PhysicsWorld>();
        auto z = load_zone(test::test_zone_text());
        ASSERT_TRUE(z.is_ok()) << z.why();
        model = z.value();
        auto b = build_zone(world, model);
        ASSERT_TRUE(b.is_ok()) << b.why();
        build = std::move(b.value());
        world.tick(0.02f);
    }
    // A null object counts as not under the root, so a failed lookup shows up as a failed
    // expectation and not as a crash. The root itself must not be null.
    static bool under(core::Object* o, core::Object* root) {
        return o && o->transform().is_child_of(&root->transform());
    }
    // Returns the first trigger among the object's boxes and null when there is none, so solid
    // boxes on the same object do not confuse the check.
    physics::BoxCollider* trigger_of(core::Object* o) {
        for (auto* c : o->get_all<physics::BoxCollider>())
            if (c->is_trigger()) return c;
        return nullptr;
    }
    core::World world;
    physics::PhysicsWorld* physics = nullptr;
    ZoneModel model;
    ZoneBuild build;
};

TEST_F(ZoneBuilderTest, DoorsAreNamedHingedAndSolid) {
    struct Door { const char* name; const char* hinge; const char* leaf; const char* padlock_tag; };
    // The table covers two padlocked doors, a false one without a padlock, and one whose hinge and
    // leaf names were not in the zone text but were formed from the door's name.
    const Door doors[] = {{"puerta11", "bisagra11", "porton11", "Candado1"},
                          {"puerta21", "bisagra21", "porton21", "Candado2"},
                          {"puerta_falsa", "bisagra_falsa", "hoja_falsa", nullptr},
                          {"puerta_casa1_oeste", "puerta_casa1_oeste_hinge", "puerta_casa1_oeste_leaf", nullptr}};
    for (const Door& d : doors) {
        core::Object* door = world.find(d.name);
        ASSERT_NE(door, nullptr) << d.name;
        EXPECT_EQ(build.doors.at(d.name), door);
        EXPECT_TRUE(under(door, build.root));
        EXPECT_NE(trigger_of(door), nullptr) << d.name;
        // The leaf is looked up from the hinge and not from the door. That proves the chain door,
        // hinge, leaf, without which turning the hinge would leave the leaf where it is.
        core::Transform* hinge = door->transform().find(d.hinge);
        ASSERT_NE(hinge, nullptr) << d.hinge;
        core::Transform* leaf = hinge->find(d.leaf);
        ASSERT_NE(leaf, nullptr) << d.leaf;
        auto* solid = leaf->object().get<physics::BoxCollider>();
        ASSERT_NE(solid, nullptr);
        EXPECT_FALSE(solid->is_trigger());
        // The hinge sits at the doorway's edge, the leaf's middle half a width away from it.
        float w = solid->size().x + 0.02f;
        // The solid box is 0.02 narrower than the doorway, so adding that back gives the doorway's
        // width. Taking off the leaf's height leaves a horizontal distance: a box 1.18 wide gives
        // w = 1.2 and an expected distance of 0.6.
        EXPECT_NEAR(glm::distance(hinge->position(), leaf->position() - glm::vec3(0, leaf->local_position().y, 0)),
                    w / 2, 1e-3f);
        if (d.padlock_tag) {
            core::Object* pad = world.find_with_tag(d.padlock_tag);
            ASSERT_NE(pad, nullptr) << d.padlock_tag;
            // The padlock's parent is the door object and not the hinge, so it does not turn with
            // the leaf.
            EXPECT_EQ(pad->parent(), door);
        }
    }
}

TEST_F(ZoneBuilderTest, SwingingTheHingeMovesTheLeafOutOfTheDoorway) {
    // A shot along the doorway of puerta11 (east wall of casa1) hits the closed leaf...
    auto hit = physics->raycast({12, 1.0f, -0.3f}, {-1, 0, 0}, 20);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object->name(), "porton11");
    // The east wall is 0.3 thick with its outer face at x = 8, so its middle is at 7.85. The shot
    // comes from outside and meets the leaf's near face 0.04 further out, at 7.89.
    EXPECT_NEAR(hit->point.x, 7.85f + 0.04f, 0.02f);
    // ...and passes once the hinge turns the leaf open.
    world.find("bisagra11")->transform().set_local_euler_angles({0, -90, 0});
    // No tick runs between the turn and the next shot, so the new pose has to be handed to physics
    // here. Otherwise the ray could still meet the leaf in its closed place.
    physics->sync_transforms();
    auto open = physics->raycast({12, 1.0f, -0.3f}, {-1, 0, 0}, 8.0f);
    // The ray is 8 long and ends at x = 4, well past the doorway. Hitting something else further
    // in is fine; only the leaf must be gone.
    EXPECT_TRUE(!open.has_value() || open->object->name() != "porton11");
}

TEST_F(ZoneBuilderTest, PadlockCanBeShot) {
    core::Object* pad = world.find_with_tag("Candado1");
    ASSERT_NE(pad, nullptr);
    glm::vec3 at = pad->transform().position();
    // The shot starts 3 to the east, outside the house, and travels west. The padlock must be the
    // first thing hit, so it has to stand in front of the leaf.
    auto hit = physics->raycast(at + glm::vec3(3, 0, 0), {-1, 0, 0}, 10);
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(hit->object->compare_tag("Candado1"));
}

TEST_F(ZoneBuilderTest, FloorsCarryBodiesAtTheirHeights) {
    struct Drop { glm::vec3 from; float floor_y; };
    // Each start lies between the floor it tests and whatever is above it, since a ray begun
    // higher would stop on the storey above. From y = 4.5, for example, the first surface below is
    // the floor at 3. The last drop starts over the roof and lands on its top at 9.
    const Drop drops[] = {{{-4, 1.5f, 2}, 0}, {{-4, 4.5f, 2}, 3}, {{-4, 7.5f, 2}, 6}, {{3, -1.5f, 2}, -3},
                          {{-20, 2, 10}, 0}, {{22, 4.5f, 2}, 3}, {{0, 15, 0}, 9}};
    for (const Drop& d : drops) {
        auto hit = physics->raycast(d.from, {0, -1, 0}, 10);
        ASSERT_TRUE(hit.has_value()) << d.from.y;
        EXPECT_NEAR(hit->point.y, d.floor_y, 1e-3f);
        EXPECT_TRUE(under(hit->object, build.root));
    }
    // Walls stop shots; a window lets them through.
    auto wall = physics->raycast({-3, 1.0f, 20}, {0, 0, -1}, 30);
    ASSERT_TRUE(wall.has_value());
    // The wall shot must stop exactly at the outer face, z = 6. The window shot below it runs at y
    // = 4.6, and as the wall's inner face is at 5.7, a hit under 5 cannot be that wall.
    EXPECT_NEAR(wall->point.z, 6.0f, 1e-3f);
    auto window = physics->raycast({-3, 4.6f, 20}, {0, 0, -1}, 30);
    ASSERT_TRUE(window.has_value());
    EXPECT_LT(window->point.z, 5.0f);  // through the window, stopped inside
}

TEST_F(ZoneBuilderTest, TriggerVolumesAreWhereTheZoneSaysAndIgnoredByShots) {
    struct Inside { const char* volume; glm::vec3 p; };
    // The two points in casa1 lie on the ground floor and in the basement, so its volume has to
    // span storeys. The point at x = 12 is in the gap between the houses, which end at 8 and begin
    // at 17.
    const Inside cases[] = {{"dentro_casa1", {0, 1, 0}},  {"dentro_casa1", {3, -2, 2}},
                            {"dentro_casa2", {22, 4, 2}}, {"afuera", {-20, 1, 10}},
                            {"afuera", {12, 1, 0}},       {"controlpuerta11", {3, 1, 0}},
                            {"controlpuerta21", {25, 1, -1.2f}}};
    for (const Inside& c : cases) {
        core::Object* v = world.find(c.volume);
        ASSERT_NE(v, nullptr) << c.volume;
        EXPECT_EQ(build.volumes.at(c.volume), v);
        bool found = false;
        // Volumes overlap: (3, 1, 0) is in controlpuerta11 and also within casa1. The loop
        // therefore looks for the wanted object among the hits and does not expect it to be alone.
        for (physics::Collider* col : physics->overlap_sphere(c.p, 0.1f)) found |= &col->object() == v;
        EXPECT_TRUE(found) << c.volume << " at " << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    // Inside a building is not outside, and the other way round.
    for (physics::Collider* col : physics->overlap_sphere({0, 1, 0}, 0.1f)) EXPECT_NE(col->object().name(), "afuera");
    for (physics::Collider* col : physics->overlap_sphere({-20, 1, 10}, 0.1f))
        EXPECT_NE(col->object().name(), "dentro_casa1");
    // Every volume is a trigger: a shot across the open ground hits nothing.
    EXPECT_FALSE(physics->raycast({-35, 1, 25}, {1, 0, 0}, 20).has_value());
}

TEST_F(ZoneBuilderTest, AnchorsAndLightsAreNamedObjects) {
    ASSERT_EQ(build.anchors.size(), model.anchors.size());
    for (const ZoneAnchor& a : model.anchors) {
        core::Object* o = world.find(a.name);
        ASSERT_NE(o, nullptr) << a.name;
        EXPECT_EQ(build.find(a.name), o);
        EXPECT_LT(glm::distance(o->transform().position(), a.position), 1e-4f);
        EXPECT_TRUE(under(o, build.root));
        // Every anchor stands on something (not in the air, not inside a solid).
        auto hit = physics->raycast(a.position + glm::vec3(0, 0.5f, 0), {0, -1, 0}, 2);
        ASSERT_TRUE(hit.has_value()) << a.name;
        // The ray starts half a metre above the anchor. One set at y = 3 on a floor at 3 gives a
        // hit at 3, while one hanging 0.4 over that floor gives 2.6 and fails.
        EXPECT_NEAR(hit->point.y, a.position.y, 0.05f) << a.name;
    }
    EXPECT_NEAR(world.find("soldado_inicio_1")->transform().euler_angles().y, 45.0f, 1e-3f);
    for (const ZoneLight& l : model.lights) EXPECT_NE(build.find(l.name), nullptr) << l.name;
}

TEST_F(ZoneBuilderTest, GeometryGroupsMatchTheMeshData) {
    EXPECT_EQ(build.meshes.size(), 5u);
    for (const ZoneMesh& m : build.meshes) {
        core::Object* o = world.find(m.name);
        ASSERT_NE(o, nullptr) << m.name;
        auto* mc = o->get<physics::MeshCollider>();
        ASSERT_NE(mc, nullptr);
        EXPECT_EQ(mc->triangle_count(), m.triangle_count());
    }
    // The navigation input is compared with a fresh run of the function on the same model, so
    // build options or render grouping cannot quietly change what agents walk on.
    EXPECT_EQ(build.nav_geometry.triangle_count(), zone_nav_geometry(model).triangle_count());
}

TEST_F(ZoneBuilderTest, SurfacesWearTilingPicturesAtAWorldScaleAndVaryByStorey) {
    for (const ZoneMesh& m : build.meshes) {
        auto* r = world.find(m.name)->get<render::MeshRenderer>();
        ASSERT_NE(r, nullptr) << m.name;
        ASSERT_TRUE(r->material->texture) << m.name << " is a flat colour";
        EXPECT_EQ(r->material->texture->wrap, render::TextureWrap::repeat) << m.name;
        // One repeat covers between half a metre and a few metres, whatever the face's size.
        EXPECT_GT(r->material->texture_scale.x, 0.15f) << m.name;
        EXPECT_LT(r->material->texture_scale.x, 2.5f) << m.name;
    }
    // Floors of different storeys differ in tone, so a player can tell them apart.
    const ZoneMesh* floors = nullptr;
    for (const ZoneMesh& m : build.meshes)
        if (m.material == "floor") floors = &m;
    ASSERT_NE(floors, nullptr);
    auto* mesh = world.find(floors->name)->get<render::MeshRenderer>()->mesh.get();
    std::map<int, glm::vec4> by_storey;
    // Storeys are 3 high, and the added 0.5 puts a slab's underside with its top: y = 2.9 and y =
    // 3 both give 1. Rounding down matters below ground, where y = -3 gives -0.83 and must become
    // -1, not 0. Later vertices overwrite earlier ones, so one colour per storey remains.
    for (size_t i = 0; i < mesh->positions.size(); ++i)
        by_storey[int(std::floor((mesh->positions[i].y + 0.5f) / 3.0f))] = mesh->colors[i];
    // This must be fatal, because the next line reads a second map entry. The map is ordered, so
    // the two compared are the lowest storeys.
    ASSERT_GE(by_storey.size(), 2u) << "the test zone has floors on two storeys";
    EXPECT_NE(by_storey.begin()->second, std::next(by_storey.begin())->second);
}

TEST(ZoneBuilder, NamelessZoneBuildsNothing) {
    core::World world;
    // A refused build must leave no half-made objects behind, so the object count is taken first
    // and compared after the failure.
    size_t before = world.objects().size();
    ZoneModel z;
    EXPECT_FALSE(build_zone(world, z).is_ok());
    EXPECT_EQ(world.objects().size(), before);
}

TEST(ZoneBuilder, WithoutCollidersItIsOnlyObjects) {
    core::World world;
    auto z = load_zone(test::test_zone_text());
    ASSERT_TRUE(z.is_ok());
    ZoneBuildOptions opt;
    opt.colliders = false;
    opt.renderers = false;
    auto b = build_zone(world, z.value(), opt);
    ASSERT_TRUE(b.is_ok());
    EXPECT_NE(world.find("porton11"), nullptr);
    // Asking for the base collider type also catches meshes, leaves, padlocks and trigger volumes.
    // Named objects such as the leaf must exist all the same.
    EXPECT_TRUE(b->root->get_all_in_children<physics::Collider>().empty());
}

}  // namespace
}  // namespace aranea::zone
