// A first start in a real window: the menu scene shows the consent dialog in English, drawn
// over the menu (a screenshot is kept beside the test for a look).
#include <cstdio>

#include "ads/ads_fixture.h"
#include "frontend/inicio.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/http/client.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/render/picture.h"
#include "scenes/scenes.h"

using namespace aranea;

namespace {

constexpr int W = 1280, H = 720;

class ConsentWindow : public test::AdsScene {
protected:
    void SetUp() override {
        AdsScene::SetUp();
        if (HasFatalFailure()) return;
        render::RenderSettings::reset();
        auto win = render::Window::open({"aranea consent", W, H, false, false, false, false});
        if (!win) GTEST_SKIP() << "no display for the window test: " << win.why();
        window_ = std::move(win.value());
        // The same world as the headless tests, with the renderer and a drawing UI.
        world_ = std::make_unique<core::World>(21);
        core::Device::set_headless(false);
        input::InputOptions io;
        io.read_sdl_events = false;
        world_->add_system<input::InputSystem>(io);
        world_->add_system<http::Client>(3000);
        world_->add_system<physics::PhysicsWorld>();
        world_->add_system<nav::NavSystem>();
        renderer_ = world_->add_system<render::Renderer>(window_.get());
        if (renderer_->headless()) GTEST_SKIP() << "no OpenGL 3.3 renderer on this display";
        renderer_->set_present(false);
        world_->add_system<ui::UiSystem>(*world_, renderer_);
        scenes::register_scenes(*world_, scenes::SceneOptions{});
    }
    void TearDown() override {
        world_.reset();
        window_.reset();
        AdsScene::TearDown();
    }
    test::Picture frame() { return test::grab(*renderer_, *world_); }
    render::Rect rect_of(const std::string& name) {
        world_->system<ui::UiSystem>()->layout();
        return find(name)->get<ui::RectTransform>()->screen_rect();
    }
    std::unique_ptr<render::Window> window_;
    render::Renderer* renderer_ = nullptr;
};

}  // namespace

TEST_F(ConsentWindow, AFirstStartShowsTheConsentDialogInEnglish) {
    core::Device::set_system_language("Japanese");  // a language the dialog does not have
    ASSERT_TRUE(world_->scenes().load_now("Menu"));
    tick();
    const test::Picture before = frame();   // the menu alone, before the consent check
    run(frontend::MenuTunables::start_delay + 0.2f);
    ASSERT_TRUE(shown("PanelPolitica"));
    ASSERT_EQ(text("Politica_titulo"), "Personalize Your Experience ");
    ASSERT_EQ(text("BotonAceptarText"), "Accept");

    const std::string png = std::string(ARANEA_BINARY_DIR) + "/consent_first_start.png";
    ASSERT_TRUE(renderer_->screenshot(*world_, png)) << "screenshot";
    const test::Picture f = frame();
    ASSERT_EQ(f.w, W);

    // The card is drawn (not one flat colour) and covers the menu with a darker box.
    const render::Rect card = rect_of("CajaPolitica");
    ASSERT_GT(card.width, W * 0.5f);
    EXPECT_GT(f.spread(card), 0.05f) << "the dialog region is drawn with texts and buttons";
    // The title and the explanation carry visible text: bright pixels over the dark card.
    EXPECT_GT(f.spread(rect_of("Politica_titulo")), 0.08f) << "the title is written";
    EXPECT_GT(f.spread(rect_of("Politica_texto3")), 0.05f) << "the explanation is written";
    // The accept button is the menu's red: more red than green.
    const render::Rect accept = rect_of("BotonAceptar");
    const uint8_t* p = &f.px[(size_t(accept.y + 6) * size_t(f.w) + size_t(accept.x + 12)) * 4];
    EXPECT_GT(int(p[0]), int(p[1]) + 40) << "accept button colour " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    // Outside the card the menu shows through a veil: darker than it was before the dialog.
    const render::Rect corner{8, 8, 40, 40};
    EXPECT_LT(test::luminance(f.mean(corner)), test::luminance(before.mean(corner)) + 1e-3f);
    EXPECT_LT(test::luminance(f.mean(card)), 0.5f);
    std::printf("consent screenshot: %s\n", png.c_str());
}
