/*
 * Provides a renderer that draws nothing, and the factory that chooses between it and the GL one.
 * With a window the factory tries GL first; no window, or a null result from GL, leads to the one
 * without drawing, so create does not return null.
 */
#include "platform/core/device.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace aranea::render {

namespace {
// Headless twin: keeps the bookkeeping callers read, touches no GPU.
class NullRenderer final : public Renderer {
public:
    bool headless() const override { return true; }
    int width() const override { return core::Device::screen_width(); }
    int height() const override { return core::Device::screen_height(); }
    void draw(core::World&) override { ++stats_.frames; }
    core::Status screenshot(core::World&, const std::string& path) override {
        return core::Status::fail("headless: no picture for " + path);
    }
    void read_pixels(int, int, int w, int h, std::vector<uint8_t>& rgba) override {
        // Sides are clamped before the cast, as a negative int would become a huge size_t; 2 by 3
        // pixels give 24 zero bytes.
        rgba.assign(size_t(std::max(0, w)) * size_t(std::max(0, h)) * 4, 0);
    }
};
}  // namespace

std::unique_ptr<Renderer> make_gl_renderer(Window& window);

std::unique_ptr<Renderer> Renderer::create(Window* window) {
    if (window) {
        if (auto r = make_gl_renderer(*window)) return r;
    }
    return std::make_unique<NullRenderer>();
}

}  // namespace aranea::render
