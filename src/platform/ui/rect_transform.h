// Rectangle layout of UI objects: anchors in the parent, pivot, size and offset, in canvas units.
#pragma once
#include "platform/core/component.h"
#include "platform/render/color.h"

namespace aranea::ui {

using render::Color;
using render::Rect;

class RectTransform : public core::ComponentOf<RectTransform> {
public:
    // Fractions of the parent rectangle (0,0 lower left; 1,1 upper right).
    glm::vec2 anchor_min{0.5f, 0.5f};
    glm::vec2 anchor_max{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};            // fraction of this rectangle
    glm::vec2 anchored_position{0, 0};      // pivot offset from the anchors' point, canvas units
    glm::vec2 size_delta{100, 100};         // size minus the anchors' span, canvas units

    // Fixed size rectangle anchored at one point of the parent (a, pivot both = anchor).
    void set_anchored(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
    // Centres a rectangle anchored at one point, of a size in canvas units, on a screen point
    // (pixels, y up) wherever its parent lies; uses the last layout, so it lands at the next.
    void center_on(glm::vec2 screen_point, glm::vec2 size);
    // Stretches over the parent with margins (canvas units) left, bottom, right, top.
    void set_stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // The size in canvas units after the last layout.
    glm::vec2 size() const { return scale_ > 0 ? glm::vec2(rect_.width, rect_.height) / scale_ : size_delta; }

    // Screen rectangle in pixels (x right, y up from the lower left) after the last layout.
    Rect screen_rect() const { return rect_; }
    glm::vec2 screen_center() const { return {rect_.x + rect_.width / 2, rect_.y + rect_.height / 2}; }
    // Pixels per canvas unit of its canvas after the last layout.
    float scale() const { return scale_; }
    // Computes this rectangle inside parent (pixels) at the given scale.
    Rect compute(const Rect& parent, float scale) const;
    void set_computed(const Rect& r, float scale) { rect_ = r; scale_ = scale; }

private:
    Rect rect_;
    float scale_ = 0;
};

}  // namespace aranea::ui
