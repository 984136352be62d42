// The 16:9 viewport on screens of every shape, its bar camera and its conversions.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "frontend/aspect/aspect_ratio.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace aranea;
using aranea::frontend::AspectRatio;
using aranea::render::Camera;
using aranea::render::Rect;

namespace {

// The component keeps its cameras in static members, so the fixture clears them before each test.
// It also collects every log line, which lets tests assert both an exact error and complete
// silence.
class Aspect : public ::testing::Test {
protected:
    void SetUp() override {
        AspectRatio::cam.reset();
        AspectRatio::backgroundCam.reset();
        // Entries read "error where: message", or start with "other" for any other level. The sink
        // captures this fixture, so TearDown must put the old one back before the fixture is
        // destroyed.
        old_sink = core::set_log_sink([this](core::LogLevel l, std::string_view where, std::string_view m) {
            logged.push_back(std::string(l == core::LogLevel::error ? "error " : "other ") + std::string(where) + ": " + std::string(m));
        });
    }
    void TearDown() override { core::set_log_sink(old_sink); }
    // A camera object carrying the component; awake runs as it is added to the live object.
    AspectRatio* fit(int w, int h) {
        // The order matters: adding AspectRatio computes the viewport at once, so the screen size
        // and the camera must be in place before it.
        core::Device::set_screen_size(w, h);
        core::Object* o = world.create("Main Camera");
        cam = o->add<Camera>();
        return o->add<AspectRatio>();
    }
    core::Object* background() { return world.find("BackgroundCam"); }
    core::World world;
    Camera* cam = nullptr;
    std::vector<std::string> logged;
    core::LogSink old_sink;
};

// The viewport is given in fractions of the screen, and bars says whether a background camera is
// expected.
struct ScreenCase {
    int w, h;
    Rect viewport;
    bool bars;
};

class AspectScreens : public Aspect, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(AspectScreens, ViewportIsCentredAtSixteenByNine) {
    const ScreenCase& c = GetParam();
    AspectRatio* a = fit(c.w, c.h);
    EXPECT_NEAR(cam->viewport.x, c.viewport.x, 1e-5f);
    EXPECT_NEAR(cam->viewport.y, c.viewport.y, 1e-5f);
    EXPECT_NEAR(cam->viewport.width, c.viewport.width, 1e-5f);
    EXPECT_NEAR(cam->viewport.height, c.viewport.height, 1e-5f);
    EXPECT_FLOAT_EQ(a->viewPortWidth, cam->viewport.width);
    EXPECT_FLOAT_EQ(a->viewPortHeight, cam->viewport.height);
    EXPECT_FLOAT_EQ(a->_wantedAspectRatio, 16.0f / 9.0f);
    // The field holds the full ratio, even for 1280x721, where the comparison works with fewer
    // decimals.
    EXPECT_FLOAT_EQ(a->_currentAspectRatio, float(c.w) / float(c.h));
    core::Object* bg = background();
    EXPECT_EQ(bg != nullptr, c.bars);
    if (bg) {
        Camera* bc = bg->get<Camera>();
        ASSERT_NE(bc, nullptr);
        // The lowest depth puts the bar camera before the others in drawing order. The value is a
        // power of two, so the float holds it exactly and plain equality works.
        EXPECT_EQ(bc->depth, float(std::numeric_limits<int32_t>::min()));
        EXPECT_EQ(bc->clear, render::ClearMode::solid_color);
        EXPECT_EQ(bc->background, render::colors::black);
        // An empty mask selects no layers, so this camera contributes nothing but its black clear.
        EXPECT_EQ(bc->culling_mask, 0u);
        EXPECT_EQ(AspectRatio::backgroundCam.get(), bc);
    }
    EXPECT_TRUE(logged.empty());
}

// 1280x721 has ratio 1.7753 and 16:9 is 1.7778. Both become 1.77 when cut to two decimals, so that
// screen counts as 16:9 and gets no bars. The last argument names each case by its size, such as
// 1024x768.
INSTANTIATE_TEST_SUITE_P(
    Screens, AspectScreens,
    ::testing::Values(ScreenCase{1920, 1080, {0, 0, 1, 1}, false},
                      ScreenCase{2400, 1080, {0.1f, 0, 0.8f, 1}, true},      // 20:9, pillarbox
                      ScreenCase{1024, 768, {0, 0.125f, 1, 0.75f}, true},    // 4:3, letterbox
                      ScreenCase{1280, 721, {0, 0, 1, 1}, false},            // cuts to 1.77
                      ScreenCase{1280, 720, {0, 0, 1, 1}, false},
                      ScreenCase{1080, 1920, {0, 0.341796875f, 1, 0.31640625f}, true}),  // portrait
    [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

TEST_F(Aspect, WithoutAnyCameraOnlyTheErrorIsLogged) {
    core::Device::set_screen_size(2400, 1080);
    core::Object* o = world.create("NoCamera");
    AspectRatio* a = o->add<AspectRatio>();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "error AspectRatio: No camera available");
    EXPECT_EQ(background(), nullptr);
    EXPECT_FALSE(AspectRatio::cam);
    // The viewport size keeps its full-screen default of 1 because nothing was computed.
    EXPECT_FLOAT_EQ(a->viewPortWidth, 1);
    EXPECT_FLOAT_EQ(a->_currentAspectRatio, 0) << "creation stopped before the ratios";
}

TEST_F(Aspect, FallsBackToTheMainCamera) {
    core::Device::set_screen_size(2400, 1080);
    core::Object* m = world.create("Main");
    m->set_tag("MainCamera");
    Camera* main = m->add<Camera>();
    // This object has no camera of its own, so the component has to find the one tagged
    // "MainCamera", whose viewport then changes.
    world.create("Fitter")->add<AspectRatio>();
    EXPECT_EQ(AspectRatio::cam.get(), main);
    EXPECT_NEAR(main->viewport.x, 0.1f, 1e-5f);
}

TEST_F(Aspect, SetCameraAgainAfterTheScreenTurnsSixteenByNineRemovesTheBars) {
    fit(1024, 768);
    ASSERT_NE(background(), nullptr);
    core::Device::set_screen_size(1920, 1080);
    AspectRatio::SetCamera();
    world.tick(0.02f);   // the bar camera's object goes at the end of the frame
    EXPECT_EQ(background(), nullptr);
    EXPECT_EQ(cam->viewport, (Rect{0, 0, 1, 1}));
    // And back: one new bar camera, not two.
    core::Device::set_screen_size(2400, 1080);
    // The first call needs bars and creates their camera; the second finds it in place and must
    // not leave two live ones.
    AspectRatio::SetCamera();
    AspectRatio::SetCamera();
    int bars = 0;
    // Objects waiting for destruction stay in the list until the frame ends, and no tick has run
    // since the calls, so they are left out of the count.
    for (auto& o : world.objects())
        if (o->name() == "BackgroundCam" && !o->is_destroy_pending()) ++bars;
    EXPECT_EQ(bars, 1);
}

TEST_F(Aspect, ConversionsUseTheViewportInPixels) {
    fit(2400, 1080);
    // The viewport is 0.8 of 2400 pixels, so 1920 wide, and starts at 0.1 of 2400, so at 240.
    EXPECT_EQ(AspectRatio::screenWidth(), 1920);
    EXPECT_EQ(AspectRatio::screenHeight(), 1080);
    EXPECT_EQ(AspectRatio::xOffset(), 240);
    EXPECT_EQ(AspectRatio::yOffset(), 0);
    EXPECT_EQ(AspectRatio::screenRect(), (Rect{240, 0, 1920, 1080}));
    // This conversion subtracts the offset (300 - 240 = 60) and passes z through.
    EXPECT_EQ(AspectRatio::mousePosition({300, 50, 7}), glm::vec3(60, 50, 7));
    // This conversion keeps screen coordinates and clamps them to the viewport: x to 240..2160 and
    // y to 0..1080. A point already inside comes back unchanged.
    EXPECT_EQ(AspectRatio::guiMousePosition({100, 2000}), glm::vec2(240, 1080));
    EXPECT_EQ(AspectRatio::guiMousePosition({3000, -5}), glm::vec2(2160, 0));
    EXPECT_EQ(AspectRatio::guiMousePosition({1000, 500}), glm::vec2(1000, 500));

    // Letterbox: offsets are truncated toward zero, the rectangle is not.
    core::Device::set_screen_size(1000, 1000);
    AspectRatio::SetCamera();
    // A square screen gives an inset of 1 - 0.5625 = 0.4375. The offset is 218.75 pixels, reported
    // as 218, and the height 562.5, reported as 562, while screenRect keeps 218.75.
    float inset = 1 - 1.0f / (16.0f / 9.0f);
    EXPECT_EQ(AspectRatio::yOffset(), int(inset / 2 * 1000));
    EXPECT_EQ(AspectRatio::screenHeight(), int((1 - inset) * 1000));
    EXPECT_NEAR(AspectRatio::screenRect().y, inset / 2 * 1000, 1e-3f);
}

}  // namespace
