// Drawing commands the UI widgets issue; the window's UI backend fills them, headless none.
#pragma once
#include <string_view>

#include "platform/render/color.h"
#include "platform/render/texture.h"

namespace aranea::ui {

using render::Color;
using render::Rect;

enum class TextAnchor {
    upper_left, upper_center, upper_right,
    middle_left, middle_center, middle_right,
    lower_left, lower_center, lower_right,
};

struct TextStyle {
    float size = 14;             // pixels
    Color color{1, 1, 1, 1};
    TextAnchor anchor = TextAnchor::upper_left;
    bool wrap = true;
    bool bold = false;
    bool shadow = false;
};

// All rectangles are screen pixels, x right, y up from the lower left.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void fill_rect(const Rect& r, Color c, float rounding = 0) = 0;
    virtual void frame_rect(const Rect& r, Color c, float thickness = 1, float rounding = 0) = 0;
    // uv (0,0) is the top-left of the texture.
    virtual void image(const render::Texture& t, const Rect& r, glm::vec2 uv_min, glm::vec2 uv_max,
                       Color tint) = 0;
    virtual void text(std::string_view utf8, const Rect& box, const TextStyle& style) = 0;
    // Size in pixels of the laid-out text (wrapped to wrap_width when above 0).
    virtual glm::vec2 measure(std::string_view utf8, float size, bool bold, float wrap_width) = 0;
    // Nested clipping: only the intersection with every pushed rectangle is drawn.
    virtual void push_clip(const Rect& r) = 0;
    virtual void pop_clip() = 0;
};

}  // namespace aranea::ui
