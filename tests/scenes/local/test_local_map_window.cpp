// The map view drawn in a real window: seen from above, each building reads as light walls
// against the ground and its floors, not as a dark lid.
#include "platform/render/camera.h"
#include "platform/render/picture.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "scenes/local/local_fixture.h"

using namespace aranea;

namespace {

class MapWindow : public testing_local::LocalScene {
protected:
    void prepare() override {
        core::Package::set_root(ARANEA_ASSET_BUILD);  // the pictures as packed, not placeholders
        auto win = render::Window::open({"aranea map", kSide, kSide, false, false, false, false});
        if (!win) GTEST_SKIP() << "no display for the window test: " << win.why();
        window_ = std::move(win.value());
        renderer_ = world_->add_system<render::Renderer>(window_.get());
        if (renderer_->headless()) GTEST_SKIP() << "no OpenGL in this display";
        renderer_->set_present(false);
    }
    void TearDown() override {
        LocalScene::TearDown();
        window_.reset();
    }
    static constexpr int kSide = 512;
    std::unique_ptr<render::Window> window_;
    render::Renderer* renderer_ = nullptr;
};

TEST_F(MapWindow, WallsStandOutLightAgainstTheGroundAndFloors) {
    if (!renderer_) GTEST_SKIP();
    start_match(1, 1);
    calm_spiders();
    d_->tienemapa();
    tick(3);
    // Only the map camera, straight onto the window, so its picture can be read back.
    render::Camera* map = d_->camaramap->get<render::Camera>();
    ASSERT_TRUE(map && map->enabled());
    for (auto* c : world_->find_components<render::Camera>())
        if (c != map) c->set_enabled(false);
    map->target = nullptr;
    // Over the soldier at his start, by the first zone's buildings.
    renderer_->draw(*world_);
    const test::Picture pic = test::grab(*renderer_, *world_);
    ASSERT_EQ(pic.w * pic.h, kSide * kSide);
    int light = 0;
    double light_sum = 0, rest_sum = 0;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const glm::vec3 c = pic.at(x, y);
            const float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
            if (luma > 0.6f) ++light, light_sum += luma;
            else rest_sum += luma;
        }
    const int n = pic.w * pic.h;
    // Outlines are thin: a few percent of the picture, yet clearly there.
    EXPECT_GT(light, n / 200) << "no readable walls on the map";
    EXPECT_LT(light, n / 3) << "the map is washed out";
    if (light > 0 && light < n) {
        EXPECT_GT(light_sum / light - rest_sum / (n - light), 0.45) << "walls and floors read alike";
    }
}

}  // namespace
