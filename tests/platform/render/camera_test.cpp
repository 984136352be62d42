// Camera maths and materials, without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"

using namespace aranea;
using namespace aranea::render;

namespace {

// Projects world points to screen pixels, maps viewports to pixel rectangles, finds the main
// camera, and checks materials, mesh bounds, textures and a renderer given no window. Tests that
// need objects build a local World, and components come from add on its objects. Screen positions
// put y = 0 at the bottom and carry the distance ahead of the camera in z. RenderSettings is
// static state shared between tests, so the one test that changes it here also resets it.
TEST(Camera, ProjectsForwardToTheCentreAndRightToTheRight) {
    core::World w;
    core::Object* o = w.create("cam");
    Camera* c = o->add<Camera>();
    glm::vec3 centre = c->world_to_screen({0, 0, 10}, 800, 600);
    EXPECT_NEAR(centre.x, 400, 0.01f);
    EXPECT_NEAR(centre.y, 300, 0.01f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    EXPECT_GT(c->world_to_screen({1, 0, 10}, 800, 600).x, 400);
    EXPECT_GT(c->world_to_screen({0, 1, 10}, 800, 600).y, 300);
    // A point 10 units ahead gives z = 10, so a negative z is how a caller tells that a point is
    // behind the camera.
    EXPECT_LT(c->world_to_screen({0, 0, -10}, 800, 600).z, 0) << "behind";
    // Field of view: a point at half the vertical angle sits on the top edge.
    float t = std::tan(glm::radians(c->field_of_view / 2)) * 10;
    // At depth 10 the view reaches tan(half the angle) * 10 above the axis, which lands on y = 600
    // of a 600-pixel surface.
    EXPECT_NEAR(c->world_to_screen({0, t, 10}, 800, 600).y, 600, 0.05f);
    // Turned 90 degrees right, +x is ahead.
    o->transform().set_euler_angles({0, 90, 0});
    glm::vec3 p = c->world_to_screen({10, 0, 0}, 800, 600);
    EXPECT_NEAR(p.x, 400, 0.01f);
    EXPECT_NEAR(p.z, 10, 1e-4f);
}

TEST(Camera, ViewportMapsToPixelsAndIsCutToTheSurface) {
    core::World w;
    Camera* c = w.create("cam")->add<Camera>();
    c->viewport = {0.1f, 0, 0.8f, 1};
    // 0.1 * 2400 = 240 and 0.8 * 2400 = 1920; the aspect below comes from the viewport's 1920 x
    // 1080, not from the whole surface.
    EXPECT_EQ(c->pixel_rect(2400, 1080), (Rect{240, 0, 1920, 1080}));
    EXPECT_NEAR(c->aspect(2400, 1080), 16.0f / 9.0f, 1e-4f);
    c->viewport = {-0.5f, 0.5f, 1, 1};
    // In x the viewport runs from -0.5 to 0.5 and is cut at 0; in y it runs from 0.5 to 1.5 and is
    // cut at 1, so 50 pixels remain each way.
    EXPECT_EQ(c->pixel_rect(100, 100), (Rect{0, 50, 50, 50}));
    c->target = Texture::render_target(64, 32);
    c->viewport = {0, 0, 1, 1};
    EXPECT_EQ(c->pixel_rect(2400, 1080), (Rect{0, 0, 64, 32})) << "a target's own size";
}

TEST(Camera, MainCameraIsTheEnabledOneTaggedMainCamera) {
    core::World w;
    EXPECT_EQ(Camera::main(w), nullptr);
    Camera* other = w.create("other")->add<Camera>();
    // An enabled camera without the tag does not count as the main one.
    EXPECT_EQ(Camera::main(w), nullptr);
    core::Object* m = w.create("main");
    m->set_tag("MainCamera");
    Camera* mc = m->add<Camera>();
    EXPECT_EQ(Camera::main(w), mc);
    mc->set_enabled(false);
    EXPECT_EQ(Camera::main(w), nullptr);
    (void)other;
}

TEST(Material, ColourPropertyIsSharedUntilARendererOwnsItsCopy) {
    auto shared = std::make_shared<Material>(Color(1, 0, 0, 1));
    EXPECT_EQ(shared->color_property("_Color"), Color(1, 0, 0, 1));
    EXPECT_EQ(shared->color_property("_Unknown"), colors::white);
    core::World w;
    auto* a = w.create("a")->add<MeshRenderer>(shapes::box(), shared);
    auto* b = w.create("b")->add<MeshRenderer>(shapes::box(), shared);
    // own_material gives this renderer a private copy, so b keeps the shared red one.
    a->own_material().set_color({0, 1, 0, 0.5f});
    EXPECT_EQ(b->material->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(a->material->color(), Color(0, 1, 0, 0.5f));
    Material& again = a->own_material();
    EXPECT_EQ(&again, a->material.get()) << "copied once";
}

TEST(Material, WorldBoundsFollowTheTransform) {
    core::World w;
    core::Object* o = w.create("o");
    auto* r = o->add<MeshRenderer>(shapes::box({2, 2, 2}), std::make_shared<Material>());
    o->transform().set_position({10, 0, 0});
    o->transform().set_local_scale({2, 1, 1});
    // The box reaches 1 from its centre; a scale of 2 in x makes that 2, so around x = 10 it spans
    // 8 to 12.
    EXPECT_NEAR(r->world_bounds_min().x, 8, 1e-4f);
    EXPECT_NEAR(r->world_bounds_max().x, 12, 1e-4f);
}

TEST(NullRenderer, DrawsNothingAndKeepsTheSettings) {
    core::World w;
    auto* r = w.add_system<Renderer>(nullptr);
    EXPECT_TRUE(r->headless());
    w.create("cam")->add<Camera>();
    int overlay_calls = 0;
    r->add_overlay(0, [&](core::World&, int, int) { ++overlay_calls; });
    w.tick(0.02f);
    w.tick(0.02f);
    EXPECT_EQ(r->stats().frames, 2u);
    EXPECT_EQ(overlay_calls, 0);
    EXPECT_FALSE(r->screenshot(w, "/nonexistent/never.png"));
    RenderSettings::set_ambient_light({1, 1, 1, 1});
    EXPECT_EQ(RenderSettings::ambient_light(), Color(1, 1, 1, 1));
    RenderSettings::reset();
    EXPECT_EQ(RenderSettings::ambient_light(), Color(0.2f, 0.2f, 0.2f, 1));
    // The twin reports the pass a window would draw at each quality, from the device's screen.
    const struct { GraphicsQuality q; float scale; bool shadows; } levels[] = {
        {GraphicsQuality::low, 0.7f, false}, {GraphicsQuality::medium, 1, false}, {GraphicsQuality::high, 1, true}};
    for (const auto& l : levels) {
        RenderSettings::set_quality(l.q);
        w.tick(0.02f);
        EXPECT_EQ(r->stats().scene_width, int(std::lround(float(r->width()) * l.scale))) << int(l.q);
        EXPECT_EQ(r->stats().scene_height, int(std::lround(float(r->height()) * l.scale))) << int(l.q);
        EXPECT_EQ(RenderSettings::shadows(), l.shadows) << int(l.q);
        EXPECT_EQ(r->stats().shadow_casters, 0) << "nothing drawn headless";
    }
    RenderSettings::set_quality(GraphicsQuality::high);
}

TEST(Texture, DecodesImagesAndFallsBackOnBadData) {
    auto bad = Texture::from_image_bytes("not a picture", "bad.png");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.why().find("bad.png"), std::string::npos);
    auto ph = Texture::load_or_placeholder("no/such/file.png");
    ASSERT_TRUE(ph);
    EXPECT_EQ(ph->width(), 2);
    Sprite s(std::make_shared<Texture>(100, 50), Rect{50, 0, 50, 25});
    // The rectangle is divided by the texture size: 50 / 100 = 0.5 on the left, then 100 / 100 = 1
    // and 25 / 50 = 0.5 at the far corner.
    EXPECT_EQ(s.uv_min(), glm::vec2(0.5f, 0));
    EXPECT_EQ(s.uv_max(), glm::vec2(1, 0.5f));
    Texture t(2, 2);
    // Three bytes cannot fill four pixels, so the call must refuse them.
    EXPECT_FALSE(t.set_pixels(std::vector<uint8_t>(3)));
}

}  // namespace
