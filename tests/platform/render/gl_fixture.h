// A real window with the GL renderer (under the virtual X server in CI); skips without one.
#pragma once
#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "platform/core/world.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/render/picture.h"

namespace aranea::test {

class GlTest : public ::testing::Test {
protected:
    static constexpr int W = 640, H = 360;
    void SetUp() override {
        render::RenderSettings::reset();
        render::RenderSettings::set_quality(render::GraphicsQuality::high);  // the default
        auto w = render::Window::open({"aranea test", W, H, false, false, false, false});
        if (!w) GTEST_SKIP() << "no display for the window test: " << w.why();
        window = std::move(w.value());
        renderer = world->add_system<render::Renderer>(window.get());
        if (renderer->headless()) GTEST_SKIP() << "no OpenGL 3.3 renderer on this display";
        renderer->set_present(false);
    }
    void TearDown() override {
        render::RenderSettings::set_quality(render::GraphicsQuality::high);
        world.reset();
        window.reset();
    }
    Picture frame() { return grab(*renderer, *world); }
    std::unique_ptr<core::World> world = std::make_unique<core::World>();
    std::unique_ptr<render::Window> window;
    render::Renderer* renderer = nullptr;
};

}  // namespace aranea::test
