#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/render/gpu.h"
#include "platform/render/gpu_hooks.h"

namespace aranea::render {

namespace {
void (*g_texture_freed)(uint64_t) = nullptr;
void (*g_mesh_freed)(uint64_t) = nullptr;
}  // namespace

namespace detail {
void texture_freed(uint64_t id) { if (g_texture_freed) g_texture_freed(id); }
void mesh_freed(uint64_t id) { if (g_mesh_freed) g_mesh_freed(id); }
}  // namespace detail

namespace gpu {
void set_release_hooks(void (*t)(uint64_t), void (*m)(uint64_t)) {
    g_texture_freed = t;
    g_mesh_freed = m;
}
}  // namespace gpu

int Renderer::add_overlay(int sort_key, std::function<void(core::World&, int, int)> draw) {
    int id = next_overlay_++;
    overlays_.push_back({id, sort_key, std::move(draw)});
    std::stable_sort(overlays_.begin(), overlays_.end(), [](const Overlay& a, const Overlay& b) { return a.key < b.key; });
    return id;
}

void Renderer::remove_overlay(int id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

void Renderer::draw_overlays(core::World& world, int w, int h) {
    // Copied: an overlay may remove itself.
    auto list = overlays_;
    for (auto& o : list) o.draw(world, w, h);
}

void Renderer::render(core::World& world) {
    draw(world);
    if (present_) present();
}

}  // namespace aranea::render
