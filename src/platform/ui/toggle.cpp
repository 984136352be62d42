/*
 * Holds an on/off state that a click flips while the toggle is interactable and active, and
 * notifies listeners only when the state really changes.
 */
#include "platform/ui/toggle.h"

#include "platform/ui/rect_transform.h"

namespace aranea::ui {

void Toggle::set_is_on(bool on, bool notify) {
    if (on == on_) return;
    on_ = on;
    if (!notify) return;
    // The copy lets a handler add listeners during the loop.
    auto list = listeners_;
    for (auto& fn : list)
        if (fn) fn(on_);
}

void Toggle::on_click(const PointerEvent&) {
    if (interactable && is_active_and_enabled()) set_is_on(!on_);
}

void Toggle::paint(Painter& p, const RectTransform& rt) {
    if (!draw_box) return;
    Rect r = rt.screen_rect();
    float side = box_size > 0 ? box_size * rt.scale() : r.height;
    Rect box{r.x, r.y + (r.height - side) / 2, side, side};
    Color tint = state_color();
    p.fill_rect(box, box_color * tint, side * 0.18f);
    p.frame_rect(box, Color(0, 0, 0, 0.6f) * tint, std::max(1.0f, side * 0.06f), side * 0.18f);
    if (on_) {
        // A box of side 20 gets a margin of 4.4 and a mark of 11.2.
        float m = side * 0.22f;
        p.fill_rect(Rect{box.x + m, box.y + m, side - 2 * m, side - 2 * m}, check_color * tint, side * 0.1f);
    }
}

}  // namespace aranea::ui
