/*
 * Draws a sprite or flat rectangle in three steps: fit the shape, cut it to the filled share, then
 * paint it with its border on top.
 */
#include "platform/ui/image.h"

#include <algorithm>

#include "platform/ui/rect_transform.h"

namespace aranea::ui {

void Image::draw(Painter& p, const RectTransform& rt) {
    Rect r = rt.screen_rect();
    Color c = color * tint;
    if (c.a <= 0 && outline.a <= 0) return;
    glm::vec2 uv0(0, 0), uv1(1, 1);
    if (sprite) {
        uv0 = sprite->uv_min();
        uv1 = sprite->uv_max();
        if (preserve_aspect && sprite->rect().height > 0 && r.height > 0) {
            // A 2:1 sprite in a 100x100 box becomes 100x50, moved up by 25 to stay centred.
            float want = sprite->rect().width / sprite->rect().height, have = r.width / r.height;
            if (have > want) {
                float w = r.height * want;
                r = Rect{r.x + (r.width - w) / 2, r.y, w, r.height};
            } else {
                float h = r.width / want;
                r = Rect{r.x, r.y + (r.height - h) / 2, r.width, h};
            }
        }
    }
    float t = std::clamp(fill_amount, 0.0f, 1.0f);
    if (fill == FillMethod::horizontal) {
        r.width *= t;
        uv1.x = uv0.x + (uv1.x - uv0.x) * t;
    } else if (fill == FillMethod::vertical) {
        r.height *= t;
        // A quarter fill of v 0 to 1 starts at 1 - 0.25 = 0.75.
        uv0.y = uv1.y + (uv0.y - uv1.y) * t;   // v grows downwards; keep the bottom part
    }
    if (r.width <= 0 || r.height <= 0) return;
    if (sprite) p.image(*sprite->texture(), r, uv0, uv1, c);
    else if (c.a > 0) p.fill_rect(r, c, corner_radius * rt.scale());
    // Follows the fitted and cut rectangle, two canvas units thick but at least one pixel.
    if (outline.a > 0) p.frame_rect(r, outline * tint, std::max(1.0f, 2 * rt.scale()), corner_radius * rt.scale());
}

}  // namespace aranea::ui
