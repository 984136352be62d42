/*
 * Fits a camera's viewport to the wanted ratio by centring it and leaving two equal bars, which a
 * second camera clears to black. The first fit happens in awake, and update repeats it when the
 * screen's pixel size changes. Both cameras are static references, so the coordinate helpers need
 * no instance: they combine the viewport left by the last fit with the current screen size.
 */
#include "frontend/aspect/aspect_ratio.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace aranea::frontend {

float AspectRatio::wantedAspectRatio = 16.0f / 9.0f;
core::Ref<render::Camera> AspectRatio::cam;
core::Ref<render::Camera> AspectRatio::backgroundCam;

namespace {
float screen_w() { return float(core::Device::screen_width()); }
float screen_h() { return float(core::Device::screen_height()); }
// Two decimals by truncation, so a screen a pixel off 16:9 still counts as 16:9.
float cut2(float r) { return std::trunc(r * 100.0f) / 100.0f; }
// Without a camera the whole screen counts as the viewport, so offsets are 0 and sizes are the
// full screen.
render::Rect viewport() {
    render::Camera* c = AspectRatio::cam.get();
    return c ? c->viewport : render::Rect{0, 0, 1, 1};
}
}  // namespace

void AspectRatio::awake() {
    render::Camera* c = object().get<render::Camera>();
    if (!c) c = render::Camera::main(world());
    if (!c) {
        core::log_error("AspectRatio", "No camera available");
        return;
    }
    cam = core::Ref<render::Camera>(c);
    _wantedAspectRatio = 16.0f / 9.0f;
    wantedAspectRatio = 16.0f / 9.0f;
    _currentAspectRatio = screen_h() > 0 ? screen_w() / screen_h() : wantedAspectRatio;
    SetCamera();
    viewPortWidth = c->viewport.width;
    viewPortHeight = c->viewport.height;
    fitted_w_ = core::Device::screen_width();
    fitted_h_ = core::Device::screen_height();
}

void AspectRatio::update() {
    // The size last fitted is compared in whole pixels, so an unchanged screen costs no new fit.
    if (!cam || (core::Device::screen_width() == fitted_w_ && core::Device::screen_height() == fitted_h_)) return;
    fitted_w_ = core::Device::screen_width();
    fitted_h_ = core::Device::screen_height();
    SetCamera();
    viewPortWidth = cam->viewport.width;
    viewPortHeight = cam->viewport.height;
}

void AspectRatio::SetCamera() {
    render::Camera* c = cam.get();
    if (!c) return;
    float current = screen_h() > 0 ? screen_w() / screen_h() : wantedAspectRatio;
    // 1366 x 768 gives 1.7786, cut to 1.77 like 16:9 itself, so it gets the full screen and no
    // bars.
    if (cut2(current) == cut2(wantedAspectRatio)) {
        c->viewport = {0, 0, 1, 1};
        if (render::Camera* bg = backgroundCam.get()) c->world().destroy(&bg->object());
        backgroundCam.reset();
        return;
    }
    // Fractions rounded to a millionth: the float form of 16:9 would otherwise make 20:9 give
    // 1919.99 of 2400 pixels, which the pixel sizes truncate to 1919.
    auto f = [](double v) { return float(std::round(v * 1e6) / 1e6); };
    double cur = screen_h() > 0 ? double(screen_w()) / double(screen_h()) : double(wantedAspectRatio);
    double want = double(wantedAspectRatio);
    if (current > wantedAspectRatio) {
        // Wider screen, bars left and right: 2400 x 1080 gives inset 0.2, so x is 0.1 and width
        // 0.8, which is 1920 pixels starting at 240.
        double inset = 1.0 - want / cur;
        c->viewport = {f(inset / 2), 0, f(1.0 - inset), 1};
    } else {
        // Narrower screen, bars above and below: 1024 x 768 gives inset 0.25, so y is 0.125 and
        // height 0.75, which is 576 pixels starting at 96.
        double inset = 1.0 - cur / want;
        c->viewport = {0, f(inset / 2), 1, f(1.0 - inset)};
    }
    if (!backgroundCam) {
        core::Object* o = c->world().create("BackgroundCam");
        auto* bg = o->add<render::Camera>();
        // The lowest depth and an empty culling mask leave this camera nothing to draw but the
        // black clear behind the picture.
        bg->depth = float(std::numeric_limits<int32_t>::min());
        bg->clear = render::ClearMode::solid_color;
        bg->background = render::colors::black;
        bg->culling_mask = 0;
        backgroundCam = core::Ref<render::Camera>(bg);
    }
}

int AspectRatio::screenHeight() { return int(viewport().height * screen_h()); }
int AspectRatio::screenWidth() { return int(viewport().width * screen_w()); }
int AspectRatio::xOffset() { return int(viewport().x * screen_w()); }
int AspectRatio::yOffset() { return int(viewport().y * screen_h()); }

render::Rect AspectRatio::screenRect() {
    render::Rect v = viewport();
    return {v.x * screen_w(), v.y * screen_h(), v.width * screen_w(), v.height * screen_h()};
}

// On a bar the result can be negative: with an offset of 240, x 100 becomes -140.
glm::vec3 AspectRatio::mousePosition(glm::vec3 p) {
    return {p.x - float(xOffset()), p.y - float(yOffset()), p.z};
}

// The result stays in screen pixels, unlike mousePosition: with the viewport starting at 240, x
// 100 becomes 240, not 0.
glm::vec2 AspectRatio::guiMousePosition(glm::vec2 p) {
    render::Rect r = screenRect();
    return {std::clamp(p.x, r.x, r.x + r.width), std::clamp(p.y, r.y, r.y + r.height)};
}

}  // namespace aranea::frontend
