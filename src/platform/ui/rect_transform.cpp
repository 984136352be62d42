/*
 * Converts anchors, pivot, offset and size into a pixel rectangle, and back again when centring on
 * a screen point.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/object.h"

namespace aranea::ui {

void RectTransform::set_anchored(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    anchor_min = anchor_max = pivot = anchor;
    anchored_position = position;
    size_delta = size;
}

void RectTransform::center_on(glm::vec2 point, glm::vec2 size) {
    if (scale_ <= 0) return;  // no layout yet: the anchors' point is unknown
    // The anchors' point in pixels, recovered from the last layout.
    const glm::vec2 lo(rect_.x, rect_.y), span(rect_.width, rect_.height);
    // Uses the old pivot and offset that produced rect_, so it must come before both are
    // overwritten.
    const glm::vec2 anchor_point = lo + span * pivot - anchored_position * scale_;
    pivot = {0.5f, 0.5f};
    size_delta = size;
    anchored_position = (point - anchor_point) / scale_;
}

void RectTransform::set_stretch(float l, float b, float r, float t) {
    anchor_min = {0, 0};
    anchor_max = {1, 1};
    pivot = {0.5f, 0.5f};
    size_delta = {-(l + r), -(b + t)};
    anchored_position = {(l - r) / 2, (b - t) / 2};
}

Rect RectTransform::compute(const Rect& parent, float s) const {
    glm::vec2 p0(parent.x, parent.y), ps(parent.width, parent.height);
    glm::vec2 a0 = p0 + anchor_min * ps, a1 = p0 + anchor_max * ps;
    glm::vec2 size = (a1 - a0) + size_delta * s;
    glm::vec3 ls = transform().local_scale();
    size *= glm::vec2(ls.x, ls.y);
    // Margins of 10 left and 30 right in a parent 800 wide at scale 2 give width 720 and pivot x
    // 380, so the left edge is 20. Local scale resizes around the pivot, which stays put.
    glm::vec2 at = a0 + (a1 - a0) * pivot + anchored_position * s;
    glm::vec2 lo = at - size * pivot;
    return Rect{lo.x, lo.y, size.x, size.y};
}

}  // namespace aranea::ui
