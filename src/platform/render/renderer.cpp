#include "platform/render/renderer.h"

#include <algorithm>
#include <chrono>

#include "platform/core/device.h"
#include "platform/core/world.h"
#include "platform/render/gpu.h"
#include "platform/render/gpu_hooks.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_settings.h"
#include "platform/render/smooth_motion.h"

namespace aranea::render {

namespace {
void (*g_texture_freed)(uint64_t) = nullptr;
void (*g_mesh_freed)(uint64_t) = nullptr;
}  // namespace

namespace detail {
// Until hooks are set, or once they are set to null, a freed id is simply dropped.
void texture_freed(uint64_t id) { if (g_texture_freed) g_texture_freed(id); }
void mesh_freed(uint64_t id) { if (g_mesh_freed) g_mesh_freed(id); }
}  // namespace detail

namespace gpu {
void set_release_hooks(void (*t)(uint64_t), void (*m)(uint64_t)) {
    g_texture_freed = t;
    g_mesh_freed = m;
}
}  // namespace gpu

Renderer::Renderer(Window* window) {
    if (window) backend_ = make_gl_backend(*window);
}

Renderer::~Renderer() = default;

bool Renderer::headless() const { return !backend_; }
int Renderer::width() const { return backend_ ? backend_->width() : core::Device::screen_width(); }
int Renderer::height() const { return backend_ ? backend_->height() : core::Device::screen_height(); }
int Renderer::scene_width() const { return RenderSettings::scene_size(width()); }
int Renderer::scene_height() const { return RenderSettings::scene_size(height()); }

namespace {
using clock = std::chrono::steady_clock;
double since(clock::time_point t) { return std::chrono::duration<double>(clock::now() - t).count(); }
}  // namespace

void Renderer::draw(core::World& world) {
    ++stats_.frames;
    // The null twin keeps the same figures of the pass it would draw.
    stats_.scene_width = scene_width();
    stats_.scene_height = scene_height();
    if (!backend_) return;
    // Wall-clock figures for the report only; nothing of the game reads them.
    const auto start = clock::now();
    double ui = 0;
    SmoothMotion::prepare_drawing(world, world.time().step_fraction());
    const bool covered = !covers_.empty() && covers_.back().second(backend_->width(), backend_->height());
    stats_.covered_frames += covered ? 1 : 0;
    backend_->draw(world, stats_, covered, [&](int w, int h) {
        const auto t = clock::now();
        // Copied: an overlay may remove itself.
        auto list = overlays_;
        for (auto& o : list) o.draw(world, w, h);
        ui += since(t);
    });
    stats_.ui_seconds += ui;
    stats_.scene_seconds += since(start) - ui;
    stats_.draw_calls_total += uint64_t(stats_.draw_calls);
    stats_.triangles_total += uint64_t(stats_.triangles);
    SmoothMotion::finish_drawing();
}

void Renderer::fixed_step(core::World& world) {
    if (backend_) SmoothMotion::snapshot(world);
}

core::Status Renderer::screenshot(core::World& world, const std::string& path) {
    if (!backend_) return core::Status::fail("headless: no picture for " + path);
    // A frame already drawn is saved as it is, even if the world has changed since.
    if (!backend_->drawn()) draw(world);
    return backend_->save_png(path);
}

void Renderer::read_pixels(int x, int y, int w, int h, std::vector<uint8_t>& rgba) {
    if (!backend_) {
        rgba.assign(size_t(std::max(0, w)) * size_t(std::max(0, h)) * 4, 0);
        return;
    }
    backend_->read_pixels(x, y, w, h, rgba);
}

int Renderer::add_overlay(int sort_key, std::function<void(core::World&, int, int)> draw) {
    int id = next_overlay_++;
    overlays_.push_back({id, sort_key, std::move(draw)});
    // The sort is stable, so overlays with equal keys draw in the order they were added.
    std::stable_sort(overlays_.begin(), overlays_.end(), [](const Overlay& a, const Overlay& b) { return a.key < b.key; });
    return id;
}

void Renderer::set_cover_query(const void* owner, std::function<bool(int, int)> covers) {
    clear_cover_query(owner);
    if (covers) covers_.emplace_back(owner, std::move(covers));
}

void Renderer::clear_cover_query(const void* owner) {
    std::erase_if(covers_, [owner](const auto& c) { return c.first == owner; });
}

void Renderer::remove_overlay(int id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

void Renderer::render(core::World& world) {
    // This skips the present as well, and the call is not counted in frames.
    if (!drawing_) return;
    draw(world);
    if (backend_ && present_) {
        const auto t = clock::now();
        backend_->present();
        stats_.present_seconds += since(t);
    }
}

}  // namespace aranea::render
