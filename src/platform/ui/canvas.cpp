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

}  // namespace aranea::ui
