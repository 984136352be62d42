// The GL renderer in a real window: what reaches the pixels.
#include <cstdio>

#include "platform/core/files.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/render/gl_fixture.h"

using namespace aranea;
using namespace aranea::render;
using aranea::test::luminance;

namespace {

// Renders small scenes in a real window and checks the colours that reach the pixels. A test sets
// the static render settings, builds cameras, cubes and lights with the helpers, then calls
// frame() and samples patches of the returned picture. Each frame() draws the world again, so a
// change to an object shows in the next picture only. Pictures have row 0 at the bottom, so a
// larger y is higher on the screen. Unlit materials are used where a test needs an exact colour
// whatever the lights.
class RenderWindow : public test::GlTest {
protected:
    Camera* camera(glm::vec3 pos, glm::vec3 euler = {0, 0, 0}, Color bg = {0.05f, 0.07f, 0.12f, 1}) {
        core::Object* o = world->create("Camera");
        o->transform().set_position(pos);
        o->transform().set_euler_angles(euler);
        Camera* c = o->add<Camera>();
        c->background = bg;
        return c;
    }
    // Each cube gets its own Material, so changing one cube's colour leaves the others alone.
    MeshRenderer* cube(glm::vec3 pos, Color c, float size = 1, bool lit = true) {
        core::Object* o = world->create("Cube");
        o->transform().set_position(pos);
        return o->add<MeshRenderer>(shapes::box(glm::vec3(size)), std::make_shared<Material>(c, lit));
    }
    // The rotation aims the light; the object's position is left unset.
    Light* sun(glm::vec3 euler, float intensity = 1) {
        core::Object* o = world->create("Sun");
        o->transform().set_euler_angles(euler);
        Light* l = o->add<Light>();
        l->intensity = intensity;
        return l;
    }
    // Centre pixel column/row of the frame.
    int cx() const { return renderer->width() / 2; }
    int cy() const { return renderer->height() / 2; }
};

TEST_F(RenderWindow, ObjectsInFrontAlongPlusZAreSeenAndThoseBehindAreNot) {
    camera({0, 0, 0});
    MeshRenderer* ahead = cube({0, 0, 5}, {1, 0, 0, 1}, 1, false);
    auto p = frame();
    glm::vec3 c = p.mean(cx() - 5, cy() - 5, 10, 10);
    EXPECT_GT(c.r, 0.9f);
    EXPECT_LT(c.g, 0.1f);
    // Moved behind the camera it vanishes; +x lies to the right of the picture.
    ahead->transform().set_position({0, 0, -5});
    p = frame();
    // The background's red is 0.05, so a patch under 0.2 means that the cube is gone.
    EXPECT_LT(p.mean(cx() - 5, cy() - 5, 10, 10).r, 0.2f);
    ahead->transform().set_position({1.5f, 0, 5});
    p = frame();
    EXPECT_GT(p.mean(cx() + 100, cy() - 5, 10, 10).r, 0.9f);
    // This patch mirrors the one on the right, so a picture flipped left to right would fail here.
    EXPECT_LT(p.mean(cx() - 110, cy() - 5, 10, 10).r, 0.2f);
}

TEST_F(RenderWindow, LitSceneWithRussianAndGreekTextRendersAndIsSavedAsPicture) {
    RenderSettings::set_ambient_light({0.25f, 0.25f, 0.3f, 1});
    camera({0, 1, -4}, {5, 0, 0});
    cube({0, 0.5f, 0}, {0.85f, 0.25f, 0.1f, 1}, 1.4f);
    auto* floor = world->create("Floor")->add<MeshRenderer>(shapes::plane(100, 100), std::make_shared<Material>(Color(0.3f, 0.35f, 0.3f, 1)));
    floor->transform().set_position({0, -0.2f, 0});
    sun({50, -30, 0});

    world->add_system<ui::UiSystem>(*world, renderer);
    core::Object* canvas = world->create("Canvas");
    // The reference size equals the window size asked for, so a canvas unit is a pixel and the
    // label's place can be given in pixels below.
    canvas->add<ui::Canvas>()->reference_resolution = {640, 360};
    canvas->add<ui::RectTransform>();
    core::Object* label = world->create("Label", canvas);
    auto* rt = label->add<ui::RectTransform>();
    // Anchored at the top left, 20 in and 20 down: the top edge is at 360 - 20 = 340 and the
    // bottom edge at 340 - 80 = 260.
    rt->set_anchored({0, 1}, {20, -20}, {600, 80});
    rt->pivot = {0, 1};
    auto* t = label->add<ui::Text>("Привет, солдат! Γειά σου, στρατιώτη!", 30);
    t->color = {1, 0.95f, 0.7f, 1};
    t->shadow = true;
    t->bold = true;

    auto p = frame();
    // The cube, lit from above, stands out against the sky.
    glm::vec3 cube_px = p.mean(cx() - 10, cy() - 30, 20, 20);
    // The sky has more blue than red, so this cannot pass on background pixels.
    EXPECT_GT(cube_px.r, cube_px.b + 0.15f);
    // Text region (top left, 20..620 x, 260..340 y) against an empty band of sky beside the cube.
    float text_spread = p.spread(20, 280, 600, 60);
    // Glyph edges spread the brightness, while a plain band stays nearly flat. Comparing the two
    // shows that the variation comes from the text and not from the background.
    float sky_spread = p.spread(20, 210, 180, 40);
    EXPECT_GT(text_spread, 0.08f);
    EXPECT_LT(sky_spread, 0.02f);
    EXPECT_GT(p.distinct(20, 280, 600, 60), 20);

    std::string path = std::string(ARANEA_BINARY_DIR) + "/render_lit_scene.png";
    // A picture left by an earlier run could otherwise be read back in place of a new one.
    std::remove(path.c_str());
    ASSERT_TRUE(renderer->screenshot(*world, path));
    auto bytes = core::read_file(path);
    ASSERT_TRUE(bytes);
    auto img = Texture::from_image_bytes(*bytes);
    ASSERT_TRUE(img) << img.why();
    EXPECT_EQ(img.value()->width(), renderer->width());
    EXPECT_EQ(img.value()->height(), renderer->height());
    // The saved picture is the frame, top row first.
    Color top = img.value()->pixel(cx(), 2), mid = img.value()->pixel(cx(), renderer->height() - 1 - (cy() - 30));
    // Image rows count from the top and frame rows from the bottom, so row r of one is row height
    // - 1 - r of the other. Image row 2 is frame row height - 3, and frame row cy() - 30 was
    // looked up above by the same rule.
    glm::vec3 frame_top = p.at(cx(), renderer->height() - 3), frame_mid = p.at(cx(), cy() - 30);
    EXPECT_NEAR(top.r, frame_top.r, 0.02f);
    EXPECT_NEAR(mid.r, frame_mid.r, 0.02f);
}

TEST_F(RenderWindow, AmbientLightFlashBrightensTheFrame) {
    RenderSettings::set_ambient_light({0.2f, 0.2f, 0.2f, 1});
    camera({0, 0, -4});
    cube({0, 0, 0}, {0.8f, 0.8f, 0.8f, 1}, 2);
    sun({0, 0, 0}, 0.0f);  // no direct light: only the ambient shows
    float dark = luminance(frame().mean(cx() - 20, cy() - 20, 40, 40));
    RenderSettings::set_ambient_light({1, 1, 1, 1});
    float flash = luminance(frame().mean(cx() - 20, cy() - 20, 40, 40));
    // Ambient 0.2 on a 0.8 surface gives about 0.16, inside the tolerance; full ambient gives
    // about 0.8, between the two bounds below.
    EXPECT_NEAR(dark, 0.18f, 0.04f);
    EXPECT_GT(flash, 0.7f);
    EXPECT_LT(flash, 0.95f) << "a flash lights the wall without burning it white";
}

TEST_F(RenderWindow, LightsThatAddUpFarBeyondWhiteStillLeaveShadesOnAWall) {
    // A sunlit room: ambient flash, the sun and a lamp close by all on one pale wall.
    RenderSettings::set_ambient_light({1, 1, 1, 1});
    camera({0, 0, -3});
    // The cube is 4 wide around z = 1, so its face is at z = -1, and the lamp at z = -1.5 hangs
    // only half a unit in front of it.
    cube({0, 0, 1}, {0.95f, 0.93f, 0.88f, 1}, 4);
    sun({20, 10, 0}, 1.5f);
    core::Object* lamp = world->create("Lamp");
    lamp->transform().set_position({1, 0.5f, -1.5f});
    Light* l = lamp->add<Light>();
    l->type = LightType::point;
    l->range = 8;
    l->intensity = 2;
    auto p = frame();
    int clipped = 0, n = 0;
    for (int y = 20; y < p.h - 20; y += 4)
        for (int x = 20; x < p.w - 20; x += 4, ++n) {
            glm::vec3 c = p.at(x, y);
            // A pixel counts as burnt out only if all three channels are near full. Every fourth
            // pixel is sampled, 20 pixels in from the edges.
            if (c.r > 0.985f && c.g > 0.985f && c.b > 0.985f) ++clipped;
        }
    EXPECT_LT(float(clipped) / float(n), 0.01f);
    // A wall of one even shade would pass the clipping check, so the brightness must also vary.
    EXPECT_GT(p.spread(20, 20, p.w - 40, p.h - 40), 0.005f) << "the lamp's falloff still shows";
}

TEST_F(RenderWindow, PicturesWithSeeThroughPixelsBlendAndAFoglessCameraSeesThroughFog) {
    // A marker picture: an opaque dot on see-through pixels, over a red floor.
    RenderSettings::set_ambient_light({1, 1, 1, 1});
    Camera* cam = camera({0, 0, -3}, {0, 0, 0}, {0, 0, 0, 1});
    cube({0, 0, 2}, {1, 0, 0, 1}, 3, false);
    auto tex = std::make_shared<Texture>(8, 8, Color{1, 1, 1, 0});
    // The dot covers 2 of 8 texels each way. On a quad 2 units wide a texel is 0.25, so the dot
    // reaches 0.25 to each side of the centre.
    for (int y = 3; y < 5; ++y)
        for (int x = 3; x < 5; ++x) tex->set_pixel(x, y, {0, 1, 0, 1});
    // Nearest filtering keeps the dot's green from fading into the clear texels around it.
    tex->filter = TextureFilter::nearest;
    auto mat = std::make_shared<Material>(Color(1, 1, 1, 1), false);
    mat->texture = tex;
    mat->double_sided = true;
    world->create("Marker")->add<MeshRenderer>(shapes::quad(2, 2), mat);
    auto p = frame();
    EXPECT_GT(p.at(cx(), cy()).g, 0.9f) << "the dot";
    glm::vec3 rim = p.mean(cx() - 60, cy() - 5, 10, 10);
    EXPECT_GT(rim.r, 0.9f) << "the floor shows through the clear pixels";
    // Thick fog hides the floor from the scene's cameras but not from one drawn without it.
    RenderSettings::set_fog(true);
    RenderSettings::set_fog_color({0, 0, 1, 1});
    RenderSettings::set_fog_density(2.0f);
    // Blue is the fog colour and red the floor's, so the same patch tells which of them the camera
    // sees.
    EXPECT_GT(frame().mean(cx() - 60, cy() - 5, 10, 10).b, 0.9f);
    // Fog stays switched on in the settings; only this camera leaves it out.
    cam->fog = false;
    EXPECT_GT(frame().mean(cx() - 60, cy() - 5, 10, 10).r, 0.9f);
}

TEST_F(RenderWindow, UnlitMaterialIgnoresLightsAndAlphaBlendsOverWhatIsBehind) {
    RenderSettings::set_ambient_light({0, 0, 0, 1});
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    cube({0, 0, 2}, {0, 0, 1, 1}, 3, false);                       // blue wall behind
    MeshRenderer* glass = cube({0, 0, 0}, {1, 0, 0, 0.5f}, 1, false);  // half red in front
    auto p = frame();
    glm::vec3 c = p.mean(cx() - 4, cy() - 4, 8, 8);
    // Half of the glass's red over half of the wall's blue gives 0.5 of each. With the ambient
    // black and no light, the red also shows that unlit colours need no light.
    EXPECT_NEAR(c.r, 0.5f, 0.06f);
    EXPECT_NEAR(c.b, 0.5f, 0.06f);
    // Lit with no light at all it goes black; opaque it hides the wall.
    glass->own_material().lit = true;
    // own_material returns the same copy as in the line above, so both changes reach one material.
    glass->own_material().set_color({1, 0, 0, 1});
    c = frame().mean(cx() - 4, cy() - 4, 8, 8);
    // A wall still showing through would add blue, so a near-zero sum proves both the blackness
    // and the cover.
    EXPECT_LT(c.r + c.g + c.b, 0.05f);
}

TEST_F(RenderWindow, PointLightReachesOnlyWithinItsRange) {
    RenderSettings::set_ambient_light({0, 0, 0, 1});
    camera({0, 0, -6});
    cube({-2, 0, 0}, {1, 1, 1, 1}, 1.5f);
    cube({2, 0, 0}, {1, 1, 1, 1}, 1.5f);
    core::Object* lamp = world->create("Lamp");
    lamp->transform().set_position({-2, 0, -2});
    Light* l = lamp->add<Light>();
    l->type = LightType::point;
    // The faces are at z = -0.75, so the lamp is 1.25 from the middle of the left one and sqrt(4 *
    // 4 + 1.25 * 1.25) = 4.19 from the middle of the right one, just past the range. The right
    // face's near edge is about 3.5 away and within reach, so the right patch has to stay near the
    // middle.
    l->range = 4;
    l->intensity = 2;
    auto p = frame();
    float left = luminance(p.mean(cx() - 115, cy() - 5, 10, 10));
    float right = luminance(p.mean(cx() + 105, cy() - 5, 10, 10));
    EXPECT_GT(left, 0.4f);
    EXPECT_LT(right, 0.02f);
}

TEST_F(RenderWindow, CamerasDrawInDepthOrderInsideTheirViewportsAndHonourTheCullingMask) {
    Camera* back = camera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    back->depth = 0;
    Camera* front = camera({0, 0, -5}, {0, 0, 0}, {0, 1, 0, 1});
    front->depth = 1;
    // The right half only: x from 320 to 640 in a window 640 wide.
    front->viewport = {0.5f, 0, 0.5f, 1};
    MeshRenderer* hidden = cube({0, 0, 5}, {1, 0, 0, 1}, 4, false);
    hidden->object().set_layer(5);
    // Bit n of the mask stands for layer n. With bit 5 cleared in both cameras, the red cube is
    // drawn by neither.
    back->culling_mask = ~(1u << 5);
    front->culling_mask = ~(1u << 5);
    auto p = frame();
    EXPECT_GT(p.mean(10, 10, 20, 20).b, 0.95f);                          // left: the back camera's blue
    EXPECT_GT(p.mean(renderer->width() - 30, 10, 20, 20).g, 0.95f);      // right: green drawn later
    // Depth-only clearing keeps what the earlier camera drew and adds the layer it shows.
    front->clear = ClearMode::depth_only;
    // Now the front camera shows layer 5 and nothing else, while the back camera still leaves it
    // out.
    front->culling_mask = 1u << 5;
    p = frame();
    // The right half is centred on x = 480, where the cube appears; the next check looks at its
    // corner, which the cube does not cover.
    EXPECT_GT(p.mean(470, cy() - 10, 20, 20).r, 0.95f);
    EXPECT_GT(p.mean(renderer->width() - 30, 10, 20, 20).b, 0.95f) << "the earlier picture shows through";
    EXPECT_GT(p.mean(10, 10, 20, 20).b, 0.95f);
    // A disabled camera draws nothing.
    back->set_enabled(false);
    front->set_enabled(false);
    p = frame();
    // Blue kept from the previous frame would have a luminance of about 0.11, so this also shows
    // that the old picture does not linger.
    EXPECT_LT(luminance(p.mean(10, 10, 20, 20)), 0.02f);
}

TEST_F(RenderWindow, OrthographicSizeIsHalfTheViewHeight) {
    Camera* c = camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    c->orthographic = true;
    // The view spans y from -2 to 2, so y = 1 lies at (1 + 2) / 4 = 3/4 of the height. The checks
    // below sample a few pixels to either side of that edge.
    c->orthographic_size = 2;
    cube({0, 1.5f, 0}, {1, 1, 1, 1}, 1, false);   // spans y 1 .. 2: the top quarter of the view
    auto p = frame();
    int h = renderer->height();
    EXPECT_GT(luminance(p.at(cx(), h - 3)), 0.9f);
    EXPECT_GT(luminance(p.at(cx(), h * 3 / 4 + 3)), 0.9f);
    EXPECT_LT(luminance(p.at(cx(), h * 3 / 4 - 4)), 0.1f);
}

TEST_F(RenderWindow, CameraIntoTextureShowsOnARawImage) {
    // The map camera: looks down at a green square, into a texture shown by the UI.
    auto target = Texture::render_target(128, 128);
    Camera* map = camera({0, 10, 0}, {90, 0, 0}, {0, 0, 0, 1});
    map->target = target;
    map->orthographic = true;
    map->orthographic_size = 2;
    // Only the map camera sees layer 3 and the main camera leaves it out, so green on the screen
    // can only have come through the texture.
    map->culling_mask = 1u << 3;
    // The target shows 4 x 4 units. The cube covers 0.5 to 1.5 on x and z, which is 0.625 to 0.875
    // of the picture, or pixels 125 to 175 of the 200-pixel view.
    MeshRenderer* marker = cube({1, 0, 1}, {0, 1, 0, 1}, 1, false);
    marker->object().set_layer(3);
    Camera* main = camera({0, 0, -20}, {0, 0, 0}, {0.3f, 0.3f, 0.3f, 1});
    main->culling_mask = ~(1u << 3);

    world->add_system<ui::UiSystem>(*world, renderer);
    core::Object* canvas = world->create("Canvas");
    auto* cv = canvas->add<ui::Canvas>();
    // Without scaling, the 200 x 200 view covers 200 pixels each way whatever the window size,
    // which the sample positions below rely on.
    cv->scale_with_screen = false;
    canvas->add<ui::RectTransform>();
    core::Object* view = world->create("MapView", canvas);
    view->add<ui::RectTransform>()->set_anchored({0, 0}, {0, 0}, {200, 200});
    view->add<ui::RawImage>(target);

    auto p = frame();
    // Looking down (+z up on the picture, +x right) the marker at (1, 1) lies up and right.
    EXPECT_GT(p.mean(140, 140, 20, 20).g, 0.9f);
    EXPECT_LT(p.mean(40, 40, 20, 20).g, 0.1f);
    // The three other quarters must stay empty; a picture mirrored or turned would put the marker
    // in one of them.
    EXPECT_LT(p.mean(140, 40, 20, 20).g, 0.1f);
    EXPECT_LT(p.mean(40, 140, 20, 20).g, 0.1f);
    EXPECT_NEAR(p.mean(400, 300, 20, 20).r, 0.3f, 0.03f);   // the main camera's grey elsewhere
}

TEST_F(RenderWindow, ParticleBurstLightsUpPixelsUntilItDies) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    core::Object* o = world->create("Sparks");
    auto* ps = o->add<ParticleSystem>();
    // With no speed the particles stay at the emitter, in the centre of the picture where the
    // patch is read.
    ps->speed_min = ps->speed_max = 0;
    ps->size_start = ps->size_end = 1.5f;
    ps->color_start = ps->color_end = {1, 0.8f, 0.2f, 1};
    ps->lifetime_min = ps->lifetime_max = 0.5f;
    ps->additive = true;
    ps->emit(5);
    auto p = frame();
    EXPECT_GT(luminance(p.mean(cx() - 3, cy() - 3, 6, 6)), 0.5f);
    EXPECT_EQ(renderer->stats().particles, 5);
    // Drawing a frame does not tick the world, so time is moved on by hand, past the 0.5 s
    // lifetime.
    ps->simulate(0.6f);
    p = frame();
    EXPECT_LT(luminance(p.mean(cx() - 3, cy() - 3, 6, 6)), 0.02f);
}

TEST_F(RenderWindow, TexturedMaterialShowsThePictureTopUp) {
    camera({0, 0, -2}, {0, 0, 0}, {0, 0, 0, 1});
    auto tex = std::make_shared<Texture>(2, 2);
    tex->set_pixel(0, 0, {1, 0, 0, 1});   // top row red
    tex->set_pixel(1, 0, {1, 0, 0, 1});
    tex->set_pixel(0, 1, {0, 0, 1, 1});   // bottom row blue
    tex->set_pixel(1, 1, {0, 0, 1, 1});
    // Nearest filtering keeps the red and blue rows from mixing where they are sampled.
    tex->filter = TextureFilter::nearest;
    auto mat = std::make_shared<Material>(Color(1, 1, 1, 1), false);
    mat->texture = tex;
    world->create("Quad")->add<MeshRenderer>(shapes::quad(2, 2), mat);
    auto p = frame();
    // Texture row 0 is the top row while picture y points up, so the red row must appear above the
    // centre.
    EXPECT_GT(p.at(cx(), cy() + 40).r, 0.9f);
    EXPECT_GT(p.at(cx(), cy() - 40).b, 0.9f);
}

}  // namespace

namespace {

// Pixels of a picture whose channel k lies strictly between dark and full: the soft steps a
// picture drawn small and stretched has along its edges, and a sharp one has not.
int in_between(const test::Picture& p, int k) {
    int n = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const float v = p.at(x, y)[k];
            n += v > 0.08f && v < 0.92f;
        }
    return n;
}

class Quality : public RenderWindow {};

TEST_F(Quality, EveryLevelDrawsLowDrawsTheSceneSmallerAndTheUiStaysSharp) {
    camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    cube({0, 0, 0}, {1, 0, 0, 1}, 1.5f, false);
    world->add_system<ui::UiSystem>(*world, renderer);
    core::Object* canvas = world->create("Canvas");
    auto* cv = canvas->add<ui::Canvas>();
    cv->scale_with_screen = false;
    canvas->add<ui::RectTransform>();
    core::Object* box = world->create("Box", canvas);
    box->add<ui::RectTransform>()->set_anchored({0, 0}, {60, 60}, {101, 77});
    box->add<ui::Image>()->color = {0, 1, 0, 1};

    const struct { GraphicsQuality q; int scene_w, scene_h; bool soft; } cases[] = {
        {GraphicsQuality::low, 448, 252, true},
        {GraphicsQuality::medium, W, H, false},
        {GraphicsQuality::high, W, H, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.q));
        RenderSettings::set_quality(c.q);
        auto p = frame();
        EXPECT_EQ(p.w, W) << "the frame is the window's whole size";
        EXPECT_EQ(renderer->stats().scene_width, c.scene_w);
        EXPECT_EQ(renderer->stats().scene_height, c.scene_h);
        EXPECT_EQ(renderer->scene_width(), c.scene_w);
        EXPECT_GT(p.at(cx(), cy()).r, 0.95f) << "the cube is drawn";
        if (c.soft) EXPECT_GT(in_between(p, 0), 40) << "the cube's edges stretched from the smaller pass";
        else EXPECT_EQ(in_between(p, 0), 0) << "hard edges at full size";
        // The UI box: every pixel either its green or the black behind it, at every level.
        int green = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) green += p.at(x, y).g > 0.92f;
        EXPECT_EQ(green, 101 * 77) << "the UI keeps the window's pixels";
        EXPECT_EQ(in_between(p, 1), 0) << "and its edges stay sharp";
    }
}

// A floor in the light of a low sun with a box standing on it: where its shadow falls.
class Shadows : public RenderWindow {
protected:
    void SetUp() override {
        RenderWindow::SetUp();
        if (IsSkipped()) return;
        RenderSettings::set_ambient_light({0.25f, 0.25f, 0.25f, 1});
        eye = camera({0, 5, -7}, {32, 0, 0}, {0, 0, 0, 1});
        world->create("Floor")->add<MeshRenderer>(shapes::plane(60, 60), std::make_shared<Material>(Color(0.6f, 0.6f, 0.6f, 1)));
        light = sun({50, 165, 0}, 1.2f);   // low, behind the box: its shadow falls toward the camera
        box = cube({0, 0.5f, 0}, {0.7f, 0.5f, 0.3f, 1}, 1.0f);
        box->cast_shadows = true;
    }
    // Floor point where the sun's ray through p lands.
    glm::vec3 on_floor(glm::vec3 p) const {
        const glm::vec3 d = light->transform().forward();
        return p + d * (-p.y / d.y);
    }
    float lum(const test::Picture& p, glm::vec3 world_point) const {
        const glm::vec3 s = eye->world_to_screen(world_point, p.w, p.h);
        return luminance(p.mean(int(s.x) - 2, int(s.y) - 2, 5, 5));
    }
    Camera* eye = nullptr;
    Light* light = nullptr;
    MeshRenderer* box = nullptr;
};

TEST_F(Shadows, HighDrawsTheShadowOfACasterOnTheFloorWithoutAcneOrAGap) {
    const glm::vec3 d = light->transform().forward();
    const glm::vec3 away = glm::normalize(glm::vec3(d.x, 0, d.z));   // the side the shadow falls to
    ASSERT_LT(away.z, -0.9f) << "the shadow falls in front of the box, in the camera's sight";
    const glm::vec3 shade = on_floor(away * 0.5f + glm::vec3(0, 0.5f, 0));  // the middle of the shadow
    const glm::vec3 at_foot = {0, 0, -0.54f};                          // a few cm off the box's front
    const glm::vec3 open = {-2.5f, 0, -1};                             // lit floor off to the side
    const glm::vec3 top = {0, 1.0f, 0};                                // the box's sunlit top

    RenderSettings::set_quality(GraphicsQuality::medium);
    auto flat = frame();
    EXPECT_EQ(renderer->stats().shadow_casters, 0);
    RenderSettings::set_quality(GraphicsQuality::high);
    auto shaded = frame();
    EXPECT_EQ(renderer->stats().shadow_casters, 1);

    EXPECT_LT(lum(shaded, shade), 0.6f * lum(flat, shade)) << "the shadow darkens the floor";
    EXPECT_LT(lum(shaded, at_foot), 0.7f * lum(flat, at_foot)) << "it meets the box's foot: no gap under it";
    EXPECT_NEAR(lum(shaded, open), lum(flat, open), 0.01f) << "the open floor is untouched";
    EXPECT_NEAR(lum(shaded, top), lum(flat, top), 0.02f) << "the lit top does not shadow itself";
    // The open floor keeps its even tone: no stripes of self-shadowing.
    const glm::vec3 s = eye->world_to_screen(open, shaded.w, shaded.h);
    EXPECT_NEAR(shaded.spread(int(s.x) - 30, int(s.y) - 10, 60, 20), flat.spread(int(s.x) - 30, int(s.y) - 10, 60, 20), 0.002f);

    // A renderer not marked to cast leaves the floor lit even on high.
    box->cast_shadows = false;
    auto unmarked = frame();
    EXPECT_EQ(renderer->stats().shadow_casters, 0);
    EXPECT_NEAR(lum(unmarked, shade), lum(flat, shade), 0.01f);
}

}  // namespace
