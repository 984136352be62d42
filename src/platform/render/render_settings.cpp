#include "platform/render/render_settings.h"

#include <algorithm>
#include <cmath>

namespace aranea::render {

namespace {
struct State {
    Color ambient{0.2f, 0.2f, 0.2f, 1};
    bool fog = false;
    Color fog_color{0.5f, 0.5f, 0.55f, 1};
    float fog_density = 0.01f;
    float exposure = 1.6f;   // the tone curve darkens mid-tones; this keeps dim scenes as authored
    GraphicsQuality quality = GraphicsQuality::high;
};
State& state() {
    // Built on first use, so even start-up code in other files can call the accessors.
    static State s;
    return s;
}
}  // namespace

Color RenderSettings::ambient_light() { return state().ambient; }
void RenderSettings::set_ambient_light(Color c) { state().ambient = c; }
bool RenderSettings::fog() { return state().fog; }
void RenderSettings::set_fog(bool on) { state().fog = on; }
Color RenderSettings::fog_color() { return state().fog_color; }
void RenderSettings::set_fog_color(Color c) { state().fog_color = c; }
float RenderSettings::fog_density() { return state().fog_density; }
void RenderSettings::set_fog_density(float d) { state().fog_density = std::max(0.0f, d); }
float RenderSettings::exposure() { return state().exposure; }
void RenderSettings::set_exposure(float e) { state().exposure = std::clamp(e, 0.05f, 8.0f); }
GraphicsQuality RenderSettings::quality() { return state().quality; }
void RenderSettings::set_quality(GraphicsQuality q) { state().quality = q; }
float RenderSettings::particle_share() {
    return state().quality == GraphicsQuality::low ? 0.0f : 1.0f;
}
float RenderSettings::render_scale() {
    return state().quality == GraphicsQuality::low ? QualityTunables::low_render_scale : 1.0f;
}
int RenderSettings::scene_size(int window_size) {
    return std::max(1, int(std::lround(float(std::max(1, window_size)) * render_scale())));
}
bool RenderSettings::shadows() { return state().quality == GraphicsQuality::high; }

int RenderSettings::max_point_lights() {
    switch (state().quality) {
    case GraphicsQuality::low: return 2;
    case GraphicsQuality::medium: return 4;
    case GraphicsQuality::high: break;
    }
    return 8;
}
void RenderSettings::reset() {
    // Quality is the player's choice, not the scene's: it outlives scene loads.
    GraphicsQuality q = state().quality;
    state() = State{};
    state().quality = q;
}

}  // namespace aranea::render
