// A scroll view: moves a content rectangle inside a clipping viewport by drag and wheel.
#pragma once
#include <functional>
#include <optional>

#include "platform/core/ref.h"
#include "platform/ui/pointer.h"

namespace aranea::core { class Object; }

namespace aranea::ui {

class ScrollRect : public core::ComponentOf<ScrollRect, PointerHandler> {
public:
    core::Ref<core::Object> content;      // its RectTransform is moved; anchored at the top
    core::Ref<core::Object> viewport;     // clips and bounds the content; none: this object
    bool horizontal = false;
    bool vertical = true;
    float scroll_sensitivity = 40;        // canvas units per wheel step
    bool clip = true;                     // draw and hit the content only inside the viewport
    // Called after a drag, a wheel step or a set position moved the content, before the
    // layout: a list that makes only its rows in view rebinds them here.
    std::function<void()> on_moved;

    // 0 shows the left / bottom end of the content, 1 the right / top end.
    glm::vec2 normalized_position() const;
    void set_normalized_position(glm::vec2 p);
    float vertical_normalized_position() const { return normalized_position().y; }
    void set_vertical_normalized_position(float y);

    bool wants_drag() const override { return true; }
    void on_drag(const PointerEvent& e) override;
    bool on_scroll(glm::vec2 steps) override;
    // Keeps the content inside its bounds (after layout changes the content's size).
    void clamp_content();

private:
    void move_content(glm::vec2 canvas_delta);
    std::optional<glm::vec2> pending_;    // a position set before the first layout
};

}  // namespace aranea::ui
