#include "platform/render/render_settings.h"

#include <algorithm>

namespace aranea::render {

namespace {
struct State {
    Color ambient{0.2f, 0.2f, 0.2f, 1};
    bool fog = false;
    Color fog_color{0.5f, 0.5f, 0.55f, 1};
    float fog_density = 0.01f;
};
State& state() {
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
void RenderSettings::reset() { state() = State{}; }

}  // namespace aranea::render
