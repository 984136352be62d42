// Internal: what the renderer asks of its GL backend (the null twin does without one).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/render/renderer.h"

namespace aranea::core { class World; }

namespace aranea::render {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Draws the cameras (only those drawing into textures when screen_covered), then calls
    // overlays with the frame buffer bound.
    virtual void draw(core::World& world, RenderStats& stats, bool screen_covered,
                      const std::function<void(int, int)>& overlays) = 0;
    virtual bool drawn() const = 0;
    virtual core::Status save_png(const std::string& path) = 0;
    virtual void read_pixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba) = 0;
    virtual void present() = 0;
};

// The GL backend drawing into window; nullptr (logged) when GL is not usable.
std::unique_ptr<RenderBackend> make_gl_backend(Window& window);

}  // namespace aranea::render
