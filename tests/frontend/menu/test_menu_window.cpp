// The menu drawn in a real window: the main panel's widgets appear where their rectangles are,
// and the ranking panel draws its rows. A picture of each is kept beside the test binary.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/menu/menu_fixture.h"
#include "platform/core/device.h"
#include "platform/core/preferences.h"
#include "platform/http/blocking_get.h"
#include "platform/http/client.h"
#include "platform/http/encoding.h"
#include "platform/input/input_system.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"

using namespace aranea;

namespace {

// The height sits exactly on the limit at which the menu asks a device for 800 by 480, which the
// window size test below depends on.
constexpr int W = 1280, H = 720;

// Swaps the base fixture's world for one that draws into a real window, so the inherited helpers
// such as tap() and open_menu_and_start() act on rendered scenes. Without a display or OpenGL the
// tests are skipped.
class MenuWindow : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        auto win = render::Window::open({"aranea menu", W, H, false, false, false, false});
        if (!win) GTEST_SKIP() << "no display for the window test: " << win.why();
        window_ = std::move(win.value());
        core::Device::set_headless(false);
        world_ = std::make_unique<core::World>(11);
        world_->add_system<http::Client>(3000);
        renderer_ = world_->add_system<render::Renderer>(window_.get());
        if (renderer_->headless()) GTEST_SKIP() << "no OpenGL in this display";
        renderer_->set_present(false);
        world_->add_system<ui::UiSystem>(*world_, renderer_);
        scenes::register_scenes(*world_, scenes::SceneOptions{});
    }
    // The order matters: the renderer inside the world holds a raw pointer to the window, so the
    // world goes first. Left to the destructors, window_ would go before the inherited world_.
    void TearDown() override {
        world_.reset();
        window_.reset();
        MenuTest::TearDown();
    }
    // Runs frames until no lightning flash shows, then draws one.
    void settle() {
        auto& m = menu();
        // Runs at least 30 frames, then goes on only while a flash is showing, up to 120 in total.
        // The draw after the loop has no tick in between, so the picture matches the state just
        // reached.
        for (int i = 0; i < 120 && (i < 30 || m.swtormenta); ++i) {
            window_->pump_events();
            world_->tick(test::kFrame);
        }
        renderer_->draw(*world_);
    }
    // Mean colour of a widget's rectangle as drawn.
    glm::vec3 mean_colour(const std::string& name) {
        core::Object* o = object(name);
        // A missing widget gives -1 in each channel, below any drawn colour, so the comparisons
        // that expect brightness fail.
        if (!o) return glm::vec3(-1);
        render::Rect r = o->get<ui::RectTransform>()->screen_rect();
        std::vector<uint8_t> px;
        // Samples the middle 60 percent in both directions to stay clear of borders: a widget at x
        // = 10 that is 100 wide is read from 30 over 60 pixels. The lower bound of 1 keeps a tiny
        // widget from giving an empty area.
        const int x = int(r.x + r.width * 0.2f), y = int(r.y + r.height * 0.2f);
        const int w = std::max(1, int(r.width * 0.6f)), h = std::max(1, int(r.height * 0.6f));
        renderer_->read_pixels(x, y, w, h, px);
        glm::dvec3 sum(0);
        // Pixels come as four bytes. The fourth is left out of the sum, and the division by 255
        // brings the mean to the range 0 to 1.
        for (size_t i = 0; i + 3 < px.size(); i += 4) sum += glm::dvec3(px[i], px[i + 1], px[i + 2]);
        return glm::vec3(sum / (double(px.size() / 4) * 255.0));
    }
    std::unique_ptr<render::Window> window_;
    render::Renderer* renderer_ = nullptr;
};

TEST_F(MenuWindow, TheMainPanelDrawsItsButtonsOverTheBackdrop) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    settle();
    (void)renderer_->screenshot(*world_, ARANEA_BINARY_DIR "/menu_main.png");
    const glm::vec3 play = mean_colour("BotonLocal");
    const glm::vec3 quiet = mean_colour("BotonRanking");
    const glm::vec3 input = mean_colour("Tex_nombre");
    EXPECT_GT(play.r, play.g + 0.2f) << "the play button shows its red skin";
    EXPECT_GT(play.r, quiet.r + 0.1f) << "secondary buttons are darker";
    EXPECT_GT(quiet.r, 0.08f) << "but drawn";
    EXPECT_GT(input.r + input.g + input.b, 0.15f) << "the nickname is written in light letters";
}

TEST_F(MenuWindow, AWindow720HighKeepsItsSizeForEverythingDrawnAndTouched) {
    ASSERT_EQ(window_->height(), H);
    auto* in = world_->add_system<input::InputSystem>(input::InputOptions{false});
    open_menu_and_start();
    window_->pump_events();
    tick();
    EXPECT_EQ(core::Device::screen_width(), window_->width());
    EXPECT_EQ(core::Device::screen_height(), window_->height());
    // The touch controls of the next match are zoned for the window they are touched in.
    const input::ScreenRect zone = in->controls().stick_zone();
    // The zone is a fraction of the real window width and ends at the window's bottom edge. Zones
    // laid out for a changed device size would miss both.
    EXPECT_FLOAT_EQ(zone.w, input::TouchTunables::stick_zone_width * float(window_->width()));
    EXPECT_FLOAT_EQ(zone.y + zone.h, float(window_->height()));
}

TEST_F(MenuWindow, TheRankingPanelDrawsItsRows) {
    // The rows must be on the service before the panel is opened. Each name is registered first,
    // then gets its score, from 900 down to 896, and its own avatar from 1 to 5.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(http::get_blocking(service_->base() + "/wp-vrk/rankingreg.php?name=P" + std::to_string(i), 3000).body, "1");
        const std::string url = service_->base() + "/wp-vrk/ranking.php?name=" + http::percent_encode("P" + std::to_string(i)) +
                                "&puntos=" + std::to_string(900 - i) + "&avatar=" + std::to_string(i + 1) +
                                "&cofres=" + std::to_string(i * 3) + "&campo=1";
        ASSERT_EQ(http::get_blocking(url, 3000).body, "true");
    }
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    ASSERT_TRUE(tap("BotonRanking"));
    settle();
    ASSERT_EQ(menu().PanelAbierto, "Panelranking");
    (void)renderer_->screenshot(*world_, ARANEA_BINARY_DIR "/menu_ranking.png");
    auto& m = menu();
    ASSERT_EQ(m.itemsRanking.size(), 5u);
    // The avatar of a row is a picture, not the empty row behind it.
    core::Object* icon = &m.itemsRanking[0]->transform().find("Image")->object();
    render::Rect r = icon->get<ui::RectTransform>()->screen_rect();
    std::vector<uint8_t> px;
    renderer_->read_pixels(int(r.x), int(r.y), int(r.width), int(r.height), px);
    double mean = 0, var = 0;
    std::vector<double> l;
    // Brightness is the mean of the three colours from 0 to 1, and its standard deviation measures
    // detail. A flat area gives 0; half the pixels at 0.4 and half at 0.5 would give 0.05, which
    // is not yet enough.
    for (size_t i = 0; i + 3 < px.size(); i += 4) l.push_back((px[i] + px[i + 1] + px[i + 2]) / (3.0 * 255.0));
    for (double v : l) mean += v;
    mean /= double(l.size());
    for (double v : l) var += (v - mean) * (v - mean);
    EXPECT_GT(std::sqrt(var / double(l.size())), 0.05) << "a drawn avatar has detail";
}

}  // namespace
