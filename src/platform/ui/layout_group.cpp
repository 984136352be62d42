#include "platform/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/ui/rect_transform.h"

namespace aranea::ui {

namespace {
// The active children with a rectangle, in order, walked in place: groups arrange every frame.
template <class F>
void each_active_child(RectTransform& self, F&& f) {
    size_t i = 0;
    for (core::Transform* t : self.transform().children())
        if (t->object().active_self())
            if (auto* rt = t->object().get<RectTransform>()) f(*rt, i++);
}

size_t active_child_count(RectTransform& self) {
    size_t n = 0;
    each_active_child(self, [&](RectTransform&, size_t) { ++n; });
    return n;
}

// Places a child by its top-left corner, measured from the parent's top-left, canvas units.
void place(RectTransform& rt, glm::vec2 top_left, glm::vec2 size) {
    rt.anchor_min = rt.anchor_max = {0, 1};
    rt.size_delta = size;
    // The offset goes to the pivot, with y up. A 100 x 40 child at (10, 20) with a centred pivot
    // gets (60, -40).
    rt.anchored_position = {top_left.x + size.x * rt.pivot.x, -top_left.y - size.y * (1 - rt.pivot.y)};
}

float inner_width(RectTransform& self, const Padding& pad) {
    return std::max(0.0f, self.size().x - pad.left - pad.right);
}

void fit(RectTransform& self, float height) {
    // Only the height follows the children; a rectangle stretched vertically keeps its anchors.
    if (self.anchor_min.y == self.anchor_max.y) self.size_delta.y = height;
}
}  // namespace

void GridLayout::arrange(RectTransform& self) {
    const size_t kid_count = active_child_count(self);
    int cols = columns;
    if (cols <= 0) {
        float w = inner_width(self, padding);
        cols = std::max(1, int(std::floor((w + spacing.x) / std::max(1.0f, cell_size.x + spacing.x))));
    }
    each_active_child(self, [&](RectTransform& kid, size_t i) {
        int c = int(i) % cols, r = int(i) / cols;
        place(kid, {padding.left + float(c) * (cell_size.x + spacing.x),
                    padding.top + float(r) * (cell_size.y + spacing.y)}, cell_size);
    });
    if (fit_height) {
        int rows = int((kid_count + size_t(cols) - 1) / size_t(cols));
        float h = padding.top + padding.bottom + float(rows) * cell_size.y + float(std::max(0, rows - 1)) * spacing.y;
        fit(self, h);
    }
}

void VerticalLayout::arrange(RectTransform& self) {
    const size_t kid_count = active_child_count(self);
    float y = padding.top;
    float w = inner_width(self, padding);
    each_active_child(self, [&](RectTransform& k, size_t i) {
        glm::vec2 size{stretch_width ? w : k.size_delta.x, k.size_delta.y};
        // Children keep their height; a stretched child's height is its size delta.
        if (k.anchor_min.y != k.anchor_max.y) size.y = k.size().y;
        float x = stretch_width ? padding.left : padding.left + (w - size.x) / 2;
        place(k, {x, y}, size);
        y += size.y + (i + 1 < kid_count ? spacing : 0);
    });
    if (fit_height) fit(self, y + padding.bottom);
}

}  // namespace aranea::ui
