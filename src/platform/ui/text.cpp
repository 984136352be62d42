#include "platform/ui/text.h"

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
    p.text(text, rt.screen_rect(), st);
}

}  // namespace aranea::ui
