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
    // Glyph advances round to whole pixels, so one shrink in proportion can leave a line a little
    // too wide: shrink again from the measured width, never below the smallest size.
    const float smallest = st.size * min_fit;
    for (int k = 0; k < 3; ++k) {
        const float w = p.measure(text, st.size, bold, 0).x;
        if (w <= r.width || w <= 0 || st.size <= smallest) break;
        st.size = std::max(smallest, st.size * r.width / w * (k ? 0.97f : 1.0f));
    }
    p.push_clip(r);
    p.text(text, r, st);
    p.pop_clip();
}

}  // namespace aranea::ui
