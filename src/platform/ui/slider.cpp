/*
 * Keeps a value inside a range and maps it to and from a knob position. Presses and drags go
 * through set_from_point to set_normalized_value and on to set_value, where clamping, rounding and
 * notification happen; paint reads the value back using the same knob geometry.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/ui/rect_transform.h"

namespace aranea::ui {

void Slider::set_range(float lo, float hi) {
    if (hi < lo) std::swap(lo, hi);
    min_ = lo;
    max_ = hi;
    set_value(value_, false);
}

void Slider::set_value(float v, bool notify) {
    v = std::clamp(v, min_, max_);
    if (whole_numbers) v = std::round(v);
    // Rounding can leave a fractional range: with a maximum of 2.5, the value 2.5 rounds to 3 and
    // is brought back to 2.5.
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    if (!notify) return;
    // Handlers run from a copy, so one that adds a listener does not disturb this loop.
    auto list = listeners_;
    for (auto& fn : list)
        if (fn) fn(value_);
}

float Slider::normalized_value() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::set_normalized_value(float t, bool notify) {
    set_value(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f), notify);
}

void Slider::set_from_point(glm::vec2 p) {
    if (!interactable || !is_active_and_enabled()) return;
    auto* rt = object().get<RectTransform>();
    if (!rt) return;
    Rect r = rt->screen_rect();
    // The knob is as wide as the slider is high, so its centre travels width minus height: at 200
    // by 20, a press 100 from the left gives (100 - 10) / 180 = 0.5.
    float knob = r.height;
    float usable = r.width - knob;
    if (usable <= 0) return;
    set_normalized_value((p.x - r.x - knob / 2) / usable);
}

void Slider::on_pointer_down(const PointerEvent& e) {
    Selectable::on_pointer_down(e);
    set_from_point(e.position);
}

void Slider::on_drag(const PointerEvent& e) { set_from_point(e.position); }

void Slider::paint(Painter& p, const RectTransform& rt) {
    Rect r = rt.screen_rect();
    Color tint = state_color();
    float knob = r.height, track_h = r.height * 0.35f;
    float usable = std::max(0.0f, r.width - knob);
    Rect track{r.x + knob / 2, r.y + (r.height - track_h) / 2, usable, track_h};
    p.fill_rect(track, track_color * tint, track_h / 2);
    float t = normalized_value();
    p.fill_rect(Rect{track.x, track.y, usable * t, track_h}, fill_color * tint, track_h / 2);
    Rect k{r.x + usable * t, r.y, knob, knob};
    p.fill_rect(k, knob_color * tint, knob / 2);
    p.frame_rect(k, Color(0, 0, 0, 0.5f) * tint, std::max(1.0f, knob * 0.06f), knob / 2);
}

}  // namespace aranea::ui
