// Draws the world every frame: every enabled camera in depth order, then the overlays (UI).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/system.h"

namespace aranea::render {

class Window;

struct RenderStats {
    uint64_t frames = 0;          // frames rendered
    int cameras = 0;              // last frame: cameras drawn
    int draw_calls = 0;           // last frame
    int triangles = 0;            // last frame
    int particles = 0;            // last frame
};

class Renderer : public core::System {
public:
    // The GL renderer drawing into window, or the null renderer (window nullptr): same API,
    // draws nothing. The window must outlive the renderer.
    static std::unique_ptr<Renderer> create(Window* window);

    // True for the null twin.
    virtual bool headless() const = 0;
    // Size of the drawn surface in pixels (the window's; headless: core::Device's screen size).
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Draws the world's cameras now (no present); render() is this plus present.
    virtual void draw(core::World& world) = 0;
    // Draws the current state again and writes it as a PNG file. Headless: fails.
    virtual core::Status screenshot(core::World& world, const std::string& path) = 0;
    // Reads the colour at a pixel of the last drawn frame (x right, y up); headless: black.
    virtual void read_pixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba) = 0;
    // Overlays are drawn after the cameras, in order of their sort key (the UI registers one).
    // Each gets the surface size. Returns an id for remove_overlay.
    int add_overlay(int sort_key, std::function<void(core::World&, int w, int h)> draw);
    void remove_overlay(int id);
    // Whether a present happens after each render() (tests turn it off to read the back buffer).
    void set_present(bool on) { present_ = on; }
    const RenderStats& stats() const { return stats_; }

    void render(core::World& world) override;

protected:
    void draw_overlays(core::World& world, int w, int h);
    virtual void present() {}
    RenderStats stats_;

private:
    struct Overlay { int id, key; std::function<void(core::World&, int, int)> draw; };
    std::vector<Overlay> overlays_;
    int next_overlay_ = 1;
    bool present_ = true;
};

}  // namespace aranea::render
