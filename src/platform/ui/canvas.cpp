/*
 * Works out, without keeping state, how many pixels a canvas unit takes and which part of the
 * screen the canvas fills.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace aranea::ui {

float Canvas::scale_for(int w, int h) const {
    if (!scale_with_screen || reference_resolution.x <= 0 || reference_resolution.y <= 0) return 1;
    float sx = float(std::max(1, w)) / reference_resolution.x;
    float sy = float(std::max(1, h)) / reference_resolution.y;
    if (fit_inside) return std::min(sx, sy);
    float m = std::clamp(match_width_or_height, 0.0f, 1.0f);
    // A geometric blend keeps halving and doubling symmetric.
    return std::exp(std::log(sx) * (1 - m) + std::log(sy) * m);
}

render::Rect Canvas::area_for(int w, int h) const {
    const float W = float(std::max(1, w)), H = float(std::max(1, h));
    if (fixed_aspect <= 0) return {0, 0, W, H};
    const float current = W / H;
    auto cut2 = [](float r) { return std::trunc(r * 100.0f) / 100.0f; };
    if (cut2(current) == cut2(fixed_aspect)) return {0, 0, W, H};
    // At 4:3 on 1920x1080 the area is 1440 wide and starts at x 240.
    if (current > fixed_aspect) {
        const float aw = H * fixed_aspect;
        return {(W - aw) / 2, 0, aw, H};
    }
    const float ah = W / fixed_aspect;
    return {0, (H - ah) / 2, W, ah};
}

}  // namespace aranea::ui
