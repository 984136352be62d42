// The procedural models: their parts, proportions, colours and clips.
#include <gtest/gtest.h>

#include <set>

#include "models/items.h"
#include "models/palette.h"
#include "models/round_look.h"
#include "models/soldier_model.h"
#include "models/sound_bank.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/files.h"
#include "models/spider_model.h"
#include "platform/anim/clip_player.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::models {
namespace {

// The model tests build objects in a bare World, so positions and bounds can be checked without a
// scene or a window. Parts are looked up by path from the root, or through the struct a builder
// returns, and clips are advanced by hand to reach a chosen pose. Sizes come from the mesh bounds
// of all renderers below the root. Clip and switch tests compare a state taken beforehand with the
// one after advancing or ticking.
core::Transform& at(core::Object* root, const std::string& path) {
    core::Transform* t = root->transform().find(path);
    EXPECT_NE(t, nullptr) << path;
    return *t;
}

// Starts far above any model, so an object without renderers returns 1e9 and fails the ground
// checks.
float lowest(core::Object* root) {
    float y = 1e9f;
    for (auto* r : root->get_all_in_children<render::MeshRenderer>(true)) y = std::min(y, r->world_bounds_min().y);
    return y;
}

// The mirror of lowest(): without renderers it returns -1e9, which fails the minimum height.
float highest(core::Object* root) {
    float y = -1e9f;
    for (auto* r : root->get_all_in_children<render::MeshRenderer>(true)) y = std::max(y, r->world_bounds_max().y);
    return y;
}

TEST(SpiderModel, EightMirroredLegsStandingOnTheGround) {
    core::World w;
    SpiderModel m = build_spider(w, "Spider3", 2);
    EXPECT_EQ(m.root->name(), "Spider3");
    EXPECT_EQ(m.legs.size(), 16u) << "thigh and shin of eight legs";
    // leg_name() counts from 0 while the part names count from 1. The root stands at the origin,
    // so mirrored knees have opposite world x and equal y and z.
    for (int i = 0; i < 4; ++i) {
        glm::vec3 l = at(m.root, "Modelo/" + leg_name(true, i) + "/Rodilla").position();
        glm::vec3 r = at(m.root, "Modelo/" + leg_name(false, i) + "/Rodilla").position();
        EXPECT_NEAR(l.x, -r.x, 1e-4f) << i;
        EXPECT_NEAR(l.y, r.y, 1e-4f) << i;
        EXPECT_NEAR(l.z, r.z, 1e-4f) << i;
        EXPECT_GT(r.x, 0.4f) << "knees stand out from the body";
    }
    // Front knees reach forward, back knees backward.
    EXPECT_GT(at(m.root, "Modelo/R1/Rodilla").position().z, at(m.root, "Modelo/R4/Rodilla").position().z + 0.6f);
    // The 0.08 allows for feet slightly above or below the floor.
    EXPECT_NEAR(lowest(m.root), 0.0f, 0.08f) << "the feet touch the ground";
    EXPECT_GT(highest(m.root), 1.0f);
    EXPECT_LT(highest(m.root), 1.6f);
    for (auto* r : m.body) EXPECT_EQ(r->material->color(), spider_body_colour(2));
}

TEST(SpiderModel, ClipsMoveTheLegsInAlternatingGroups) {
    core::World w;
    SpiderModel m = build_spider(w, "Spider1", 0);
    auto* p = m.root->get<anim::ClipPlayer>();
    for (const char* n : {"run", "jump", "ataca", "ataca1"}) EXPECT_TRUE(p->has_clip(n)) << n;
    EXPECT_EQ(p->wrap("run"), anim::WrapMode::loop);
    EXPECT_EQ(p->wrap("jump"), anim::WrapMode::once);
    // Knee height stands in for the lift of the whole leg.
    auto height_of = [&](const char* leg) { return at(m.root, std::string("Modelo/") + leg + "/Rodilla").position().y; };
    // Must be read before play(), while the legs are still in the rest pose.
    const float rest = height_of("L1");
    ASSERT_TRUE(p->play("run"));
    // Sample every sixteenth of the cycle: L1 and R1 are never lifted together.
    bool l1_up = false, r1_up = false;
    for (int i = 0; i < 16; ++i) {
        // Sixteen steps of a sixteenth cover one full cycle. A knee counts as lifted above rest +
        // 0.05, so small wobble is ignored.
        p->advance(p->length("run") / 16);
        bool l = height_of("L1") > rest + 0.05f, r = height_of("R1") > rest + 0.05f;
        EXPECT_FALSE(l && r) << i;
        l1_up |= l;
        r1_up |= r;
        EXPECT_NEAR(height_of("L1") - rest, height_of("L3") - rest, 1e-3f) << "L1 and L3 step together";
    }
    // Without these two checks, a clip that never lifts a leg would pass the loop.
    EXPECT_TRUE(l1_up);
    EXPECT_TRUE(r1_up);
    ASSERT_TRUE(p->play("jump"));
    // 0.45 s falls within the leap. The further 1 s takes the clip past its end, and as it plays
    // once it must then have stopped.
    p->advance(0.45f);
    EXPECT_GT(at(m.root, "Modelo").local_position().y, 0.5f) << "the lunge lifts the body";
    p->advance(1.0f);
    EXPECT_FALSE(p->is_playing("jump"));
}

TEST(SpiderModel, TheRoundLookHidesLegsAndKeepsColoursClipsAndSize) {
    core::World w;
    SpiderModel m = build_spider(w, "Spider2", 1);
    core::Object* leg = build_loose_leg(w, 1, 1);
    // Keeping the pointer lets the end of the test prove that the very same mesh comes back, not a
    // lookalike.
    const render::MeshPtr spider_body = m.body[0]->mesh;
    // The switch is global and reaches existing models on the next tick, hence the tick after each
    // change. It has to be off again at the end, or later tests in this process would build round
    // spiders.
    set_arachnophobia(true);
    w.tick(0.02f);
    for (auto* r : m.legs) EXPECT_FALSE(r->visible);
    EXPECT_FALSE(leg->get<render::MeshRenderer>()->visible) << "no flying legs either";
    EXPECT_NE(m.body[0]->mesh, spider_body);
    EXPECT_EQ(m.body[0]->material->color(), spider_body_colour(1)) << "the same colour";
    // As big as the body it stands for, and no bigger than the spider with its legs.
    const glm::vec3 round = m.body[0]->mesh->bounds_max() - m.body[0]->mesh->bounds_min();
    const glm::vec3 body = spider_body->bounds_max() - spider_body->bounds_min();
    // Mesh bounds are compared in the mesh's own space, so the spider's pose and place do not
    // matter.
    EXPECT_GE(round.x, body.x);
    EXPECT_GE(round.z, body.z);
    EXPECT_LT(highest(m.root), 1.6f);
    for (const char* n : {"run", "jump", "ataca", "ataca1"}) EXPECT_TRUE(m.root->get<anim::ClipPlayer>()->has_clip(n));
    // Switched off mid-match, the spider is itself again.
    set_arachnophobia(false);
    w.tick(0.02f);
    for (auto* r : m.legs) EXPECT_TRUE(r->visible);
    EXPECT_EQ(m.body[0]->mesh, spider_body);
}

TEST(SoldierModel, TheSightRingShowsFromInsideAndTheCrosshairStandsOnlyWhileItIsDown) {
    core::World w;
    SoldierModel s = build_soldier(w);
    auto* ring = s.p_mira->get<render::MeshRenderer>();
    EXPECT_TRUE(ring->material->double_sided) << "seen from the camera inside it, no face may be culled";
    // find() gives null for a missing path, so the object is taken only after that check and the
    // assert below can report the failure.
    core::Object* cross = s.cameraPivot->transform().find("cruz_mira") ? &s.cameraPivot->transform().find("cruz_mira")->object() : nullptr;
    ASSERT_NE(cross, nullptr);
    auto* mark = cross->get<render::MeshRenderer>();
    // The crosshair follows the ring's enabled flag, but it is updated during the tick, so each
    // change needs one before the mark is read.
    ring->set_enabled(false);
    w.tick(0.02f);
    EXPECT_TRUE(mark->visible) << "sight down: the crosshair";
    ring->set_enabled(true);
    w.tick(0.02f);
    EXPECT_FALSE(mark->visible) << "sight up: the ring's own cross";
}

TEST(Palette, FiveDistinctColoursForBodyAndLegs) {
    auto body = spider_body_materials();
    auto legs = spider_leg_materials();
    ASSERT_EQ(body.size(), 5u);
    ASSERT_EQ(legs.size(), 5u);
    std::set<std::tuple<float, float, float>> seen;
    for (int c = 0; c < 5; ++c) {
        glm::vec4 b = body[c]->color();
        // Alpha is left out of the key, so two colours that differ in opacity alone would count as
        // one and fail the size check.
        seen.insert({b.r, b.g, b.b});
        EXPECT_EQ(legs[c]->blend, render::BlendMode::alpha) << "fallen legs fade out";
        // Distance in RGB: a leg 0.1 darker in all three channels is about 0.17 away and passes.
        EXPECT_LT(glm::distance(glm::vec3(legs[c]->color()), glm::vec3(b)), 0.2f) << "legs a shade of the body";
    }
    EXPECT_EQ(seen.size(), 5u);
    // Index 7 must fall back to 0; wrapping round would give 7 % 5 = 2.
    EXPECT_EQ(spider_body_colour(7), spider_body_colour(0)) << "out of range reads as colour 0";
}

TEST(SoldierModel, ViewMuzzleAndMarkerLookAlongMinusZ) {
    core::World w;
    SoldierModel s = build_soldier(w);
    EXPECT_EQ(s.root->name(), "Player");
    EXPECT_EQ(s.capsule->name(), "playe");
    const glm::vec3 view = s.Puntodisparo->transform().forward();
    // Both vectors have unit length, so a dot product of 1 means the same direction. The soldier
    // looks against its root's forward axis, and code that aims from the root must turn the sign.
    EXPECT_NEAR(glm::dot(view, -s.root->transform().forward()), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(s.camara->transform().forward(), view), 1.0f, 1e-5f);
    EXPECT_EQ(s.camara->tag(), "MainCamera");
    ASSERT_NE(s.camara->get<render::Camera>(), nullptr);
    // Relative to the root, so the check holds wherever the soldier stands.
    glm::vec3 to_marker = s.Target->transform().position() - s.root->transform().position();
    EXPECT_NEAR(to_marker.z, -10.0f, 1e-4f);
    EXPECT_LT(to_marker.y, -0.5f) << "the marker lies on the ground";
    // The muzzle sits outside the soldier's capsules, so a shot never meets its own soldier.
    glm::vec3 muzzle = s.Puntodisparo->transform().position() - s.root->transform().position();
    // Height is ignored: the muzzle must clear the upright capsules sideways.
    EXPECT_GT(glm::length(glm::vec2(muzzle.x, muzzle.z)), 0.45f);
    EXPECT_EQ(s.Mygranada->layer(), 11);
    auto* fp = s.soldado2->get<anim::ClipPlayer>();
    for (const char* n : {"paradolocal", "dispararlocal", "ponermira", "quitarmira", "granadalocal"})
        EXPECT_TRUE(fp->has_clip(n)) << n;
    auto* sway = s.CubeCamina->get<anim::ClipPlayer>();
    EXPECT_NEAR(sway->length("c_derecha"), 0.41f, 1e-4f);
    EXPECT_NEAR(sway->length("c_izquierda"), 0.41f, 1e-4f);
    // The sight overlay is drawn just past the camera's near plane.
    auto* overlay = s.p_mira->get<render::MeshRenderer>();
    glm::vec3 centre = (overlay->world_bounds_min() + overlay->world_bounds_max()) * 0.5f;
    // Projecting onto the view direction gives the depth in front of the camera. Below near_clip
    // the overlay would be cut away.
    float ahead = glm::dot(centre - s.camara->transform().position(), view);
    EXPECT_GT(ahead, s.camara->get<render::Camera>()->near_clip);
    EXPECT_LT(ahead, 0.3f);
}

TEST(SoldierBody, StandsOnTheGroundAndWalksWithAlternatingLegs) {
    core::World w;
    core::Object* root = w.create("Jugador1");
    // With the centre at 1 the body should span 0 to 2, which is what the next height checks
    // expect.
    root->transform().set_position({0, 1, 0});  // the controller's centre
    SoldierBody b = build_soldier_body(w, root);
    ASSERT_NE(b.Cabeza, nullptr);
    EXPECT_NEAR(lowest(b.root), 0.0f, 0.05f) << "boots on the floor";
    EXPECT_NEAR(highest(b.root), 2.0f, 0.15f) << "about as tall as the controller";
    auto* p = b.root->get<anim::ClipPlayer>();
    for (const char* n : {"Idle", "andar", "andaratras", "disparar", "reaccion1", "reaccion2", "granada"})
        EXPECT_TRUE(p->has_clip(n)) << n;
    ASSERT_TRUE(p->play("andar"));
    p->advance(0.01f);
    float l = at(b.root, "PiernaI").local_euler_angles().x, r = at(b.root, "PiernaD").local_euler_angles().x;
    // Euler angles may come back as 350 instead of -10. remainder() folds them into -180 to 180,
    // so 350 and 10 give -10 * 10 = -100, and a negative product means opposite swings.
    EXPECT_LT(std::remainder(l, 360.0f) * std::remainder(r, 360.0f), 0.0f) << "one leg forward, one back";
}

TEST(Items, PropsStandOnTheGroundAtHumanScale) {
    // Each row pairs a builder with its expected object name and height range.
    struct Case { const char* name; core::Object* (*make)(core::World&); float min_h, max_h; };
    const Case cases[] = {{"trofeo", build_trophy, 0.6f, 1.2f},
                          {"botiquin", build_medkit, 0.25f, 0.5f},
                          {"mapa", build_map_item, 0.35f, 0.8f},
                          {"granada", build_grenade, 0.1f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each prop keeps the earlier ones out of it.
        core::World w;
        core::Object* o = c.make(w);
        EXPECT_EQ(o->name(), c.name);
        auto* r = o->get<render::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->mesh->valid());
        EXPECT_GT(r->mesh->triangle_count(), 50);
        float h = r->world_bounds_max().y - r->world_bounds_min().y;
        EXPECT_GE(h, c.min_h);
        EXPECT_LE(h, c.max_h);
        // The grenade is exempt from the ground check. The name is a plain char pointer, so it is
        // wrapped in a string to compare text, not addresses.
        if (std::string(c.name) != "granada") {
            EXPECT_NEAR(r->world_bounds_min().y, 0.0f, 0.05f);
        }
    }
}

TEST(Items, FourDistinctSkeletons) {
    core::World w;
    std::set<int> counts;
    // Variants are numbered from 1, and the number becomes part of the object's name.
    for (int v = 1; v <= skeleton_variants; ++v) {
        core::Object* o = build_skeleton(w, v);
        EXPECT_EQ(o->name(), "esqueleto" + std::to_string(v));
        auto* r = o->get<render::MeshRenderer>();
        EXPECT_TRUE(r->mesh->valid());
        EXPECT_NEAR(r->world_bounds_min().y, 0.0f, 0.01f) << "lies on the ground";
        EXPECT_LT(r->world_bounds_max().y, 1.1f);
        // The triangle count serves as a cheap fingerprint. Different skeletons may share a count,
        // so three different values are enough.
        counts.insert(r->mesh->triangle_count());
    }
    EXPECT_GE(counts.size(), 3u);
}

TEST(SoundBank, GeneratedSoundsAreRealAndDistinct) {
    if (!core::file_exists(std::string(ARANEA_ASSET_BUILD) + "/manifest.json"))
        GTEST_SKIP() << "the generated sounds are not built";
    // The root must be set before any sound is loaded, as the loaders below read from it.
    core::Package::set_root(ARANEA_ASSET_BUILD);
    auto steps = footstep_sounds();
    auto bites = spider_attack_sounds();
    ASSERT_EQ(steps.size(), 7u);
    ASSERT_EQ(bites.size(), 13u);
    std::set<uint64_t> ids;
    for (auto& c : steps) ids.insert(c->id());
    for (auto& c : bites) ids.insert(c->id());
    // 7 steps + 13 bites = 20, so no clip may appear twice, even across the two lists.
    EXPECT_EQ(ids.size(), 20u);
    for (auto& c : {steps[0], bites[12], shot_sound(), grenade_blast_sound(), spider_warning_sound()}) {
        SCOPED_TRACE(c->name());
        EXPECT_GT(c->length(), 0.05f);
        bool sound = false;
        // One non-zero sample is enough to tell a real sound from silence.
        for (int16_t v : c->samples()) sound |= v != 0;
        EXPECT_TRUE(sound) << "a packaged sound, not the silent stand-in";
    }
}

}  // namespace
}  // namespace aranea::models
