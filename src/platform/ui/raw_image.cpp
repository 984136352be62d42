/*
 * Paints a rectangle with a tinted texture, or a flat colour when there is none, and nothing at
 * zero alpha.
 */
#include "platform/ui/raw_image.h"

#include "platform/ui/rect_transform.h"

namespace aranea::ui {

void RawImage::draw(Painter& p, const RectTransform& rt) {
    Color c = color * tint;
    if (c.a <= 0) return;
    Rect r = rt.screen_rect();
    if (!texture) {
        p.fill_rect(r, c);
        return;
    }
    glm::vec2 uv0(uv_rect.x, uv_rect.y), uv1(uv_rect.x + uv_rect.width, uv_rect.y + uv_rect.height);
    if (texture->is_render_target()) {
        // A camera's picture lies bottom row first.
        uv0.y = 1 - uv0.y;
        uv1.y = 1 - uv1.y;
    }
    p.image(*texture, r, uv0, uv1, c);
}

}  // namespace aranea::ui
