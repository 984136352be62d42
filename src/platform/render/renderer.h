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
class RenderBackend;

struct RenderStats {
    uint64_t frames = 0;          // frames rendered
    int cameras = 0;              // last frame: cameras drawn
    int draw_calls = 0;           // last frame
    int triangles = 0;            // last frame
    int particles = 0;            // last frame
    int scene_width = 0;          // last frame: pixels of the 3D pass of the screen's cameras
    int scene_height = 0;         //   (below the window's on low quality)
    int shadow_casters = 0;       // last frame: renderers drawn into the shadow map
    uint64_t covered_frames = 0;  // frames whose screen cameras an opaque overlay hid
    // Totals since the start, for the end-of-run report.
    uint64_t draw_calls_total = 0;
    uint64_t triangles_total = 0;
    double scene_seconds = 0;     // drawing the cameras
    double ui_seconds = 0;        // drawing the overlays
    double present_seconds = 0;   // the swap (waits for the display where it is synchronised)
};

class Renderer : public core::System {
public:
    // Draws into window with OpenGL; without a window (headless), or when GL fails (logged),
    // it is the null twin: same API, draws nothing. The window must outlive the renderer.
    // Add it to a world with world.add_system<render::Renderer>(window).
    explicit Renderer(Window* window);
    ~Renderer() override;

    // True for the null twin.
    bool headless() const;
    // Size of the drawn surface in pixels (the window's; headless: core::Device's screen size).
    int width() const;
    int height() const;
    // Size of the 3D pass of the cameras drawing to the screen at the current quality (the
    // surface's scaled by RenderSettings::render_scale(); headless alike).
    int scene_width() const;
    int scene_height() const;
    // Draws the world's cameras and the overlays now, without presenting.
    void draw(core::World& world);
    // Writes the last drawn frame (drawing one first if none was) as a PNG file. Headless: fails.
    core::Status screenshot(core::World& world, const std::string& path);
    // RGBA of a rectangle of the last drawn frame, bottom row first (x right, y up);
    // headless: zeros.
    void read_pixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba);
    // Overlays are drawn after the cameras, in order of their sort key (the UI registers one).
    // Each gets the surface size. Returns an id for remove_overlay.
    int add_overlay(int sort_key, std::function<void(core::World&, int w, int h)> draw);
    void remove_overlay(int id);
    // Asked before each frame's cameras with the surface size: true when the overlays will
    // paint every pixel of it opaquely, so the cameras drawing to the screen are left out
    // (nothing of them would show). Cameras drawing into textures still draw. The owner's
    // query replaces the owner's last one; the newest owner's is asked.
    void set_cover_query(const void* owner, std::function<bool(int w, int h)> covers);
    // Forgets the owner's query (the one before it is asked again).
    void clear_cover_query(const void* owner);
    // Whether render() presents the frame to the window (tests read frames back instead).
    void set_present(bool on) { present_ = on; }
    // Whether render() draws at all: a loop running several steps before one present draws
    // only the last.
    void set_drawing(bool on) { drawing_ = on; }
    const RenderStats& stats() const { return stats_; }
    // Expires when the renderer is destroyed (systems of one world go in any order).
    std::weak_ptr<void> lifetime() const { return alive_; }

    // The frame's draw and present.
    void render(core::World& world) override;
    // Keeps the step poses smooth motion draws between.
    void fixed_step(core::World& world) override;

private:
    struct Overlay { int id, key; std::function<void(core::World&, int, int)> draw; };
    std::unique_ptr<RenderBackend> backend_;
    std::vector<Overlay> overlays_;
    std::vector<std::pair<const void*, std::function<bool(int, int)>>> covers_;
    RenderStats stats_;
    int next_overlay_ = 1;
    bool present_ = true;
    bool drawing_ = true;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace aranea::render
