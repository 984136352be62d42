/*
 * Draws a string in its rectangle, either wrapped as set or, with fit, shrunk onto one clipped
 * line.
 */
#include "platform/ui/text.h"

#include <algorithm>

#include "platform/ui/rect_transform.h"

namespace aranea::ui {

void Text::draw(Painter& p, const RectTransform& rt) {
    if (text.empty()) return;
    TextStyle st;
    st.size = font_size * rt.scale();
    st.color = color * tint;
    st.anchor = alignment;
    st.wrap = wrap;
    st.bold = bold;
    st.shadow = shadow;
    const Rect r = rt.screen_rect();
    if (!fit) return p.text(text, r, st);
    st.wrap = false;
    const float w = p.measure(text, st.size, bold, 0).x;
    // Text 200 wide in a rectangle of 150 is drawn at 0.75 of its size, but never below min_fit.
    if (w > r.width && w > 0) st.size *= std::max(min_fit, r.width / w);
    p.push_clip(r);
    p.text(text, r, st);
    p.pop_clip();
}

}  // namespace aranea::ui
