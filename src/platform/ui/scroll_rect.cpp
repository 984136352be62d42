/*
 * Scrolls a content rectangle behind a viewport by changing the content's anchored_position. Each
 * operation measures both rectangles from the last layout, works in pixels and divides by the
 * scale to get canvas units. A position requested before any layout waits in pending_ until
 * clamp_content() can measure.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace aranea::ui {

namespace {
struct Frame {
    RectTransform* content = nullptr;
    Rect c, v;
    float s = 0;
    glm::vec2 range{0, 0};       // pixels
    glm::vec2 hidden{0, 0};      // pixels: x hidden left of the viewport, y hidden above it
};

bool frame_of(const ScrollRect& sr, Frame& f) {
    core::Object* co = sr.content.get();
    core::Object* vo = sr.viewport.get();
    // Without a viewport object, the scroll view's own rectangle serves.
    if (!vo) vo = &sr.object();
    f.content = co ? co->get<RectTransform>() : nullptr;
    auto* vrt = vo->get<RectTransform>();
    if (!f.content || !vrt) return false;
    f.c = f.content->screen_rect();
    f.v = vrt->screen_rect();
    f.s = f.content->scale();
    if (f.s <= 0) return false;
    f.range = {std::max(0.0f, f.c.width - f.v.width), std::max(0.0f, f.c.height - f.v.height)};
    // Both grow as the content moves left or up, which is why x offsets are subtracted and y
    // offsets added below.
    f.hidden = {f.v.x - f.c.x, f.c.y_max() - f.v.y_max()};
    return true;
}

void relayout(ScrollRect& sr) {
    if (UiSystem* ui = UiSystem::of(sr.world())) ui->layout();
}
}  // namespace

glm::vec2 ScrollRect::normalized_position() const {
    Frame f;
    if (!frame_of(*this, f)) return pending_.value_or(glm::vec2(0, 1));
    float x = f.range.x > 0 ? f.hidden.x / f.range.x : 0.0f;
    // Position 1 is the top: content 1000 high in a 400 viewport has range 600, so 150 hidden
    // above gives 0.75.
    float y = f.range.y > 0 ? 1.0f - f.hidden.y / f.range.y : 1.0f;
    return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

void ScrollRect::set_normalized_position(glm::vec2 p) {
    p = glm::clamp(p, glm::vec2(0), glm::vec2(1));
    Frame f;
    if (!frame_of(*this, f)) {
        pending_ = p;
        return;
    }
    pending_.reset();
    glm::vec2 want{p.x * f.range.x, (1 - p.y) * f.range.y};
    // From 150 hidden to position 0.5 of range 600 is 150 pixels, or 75 canvas units at scale 2.
    glm::vec2 d = want - f.hidden;
    if (horizontal) f.content->anchored_position.x -= d.x / f.s;
    if (vertical) f.content->anchored_position.y += d.y / f.s;
    if (on_moved) on_moved();
    relayout(*this);
}

void ScrollRect::set_vertical_normalized_position(float y) {
    set_normalized_position({normalized_position().x, y});
}

void ScrollRect::move_content(glm::vec2 d) {
    core::Object* co = content.get();
    auto* rt = co ? co->get<RectTransform>() : nullptr;
    if (!rt) return;
    if (horizontal) rt->anchored_position.x += d.x;
    if (vertical) rt->anchored_position.y += d.y;
    // Runs before the new layout, so the offset is already changed while screen rectangles are
    // still the earlier ones.
    if (on_moved) on_moved();
    relayout(*this);
}

void ScrollRect::on_drag(const PointerEvent& e) {
    Frame f;
    if (!frame_of(*this, f)) return;
    // The pointer delta is in pixels, while move_content() takes canvas units and sets no bounds
    // itself.
    move_content(e.delta / f.s);
}

bool ScrollRect::on_scroll(glm::vec2 steps) {
    if (!is_active_and_enabled()) return false;
    // A step up lowers the content, revealing what was hidden above.
    move_content(glm::vec2(-steps.x, -steps.y) * scroll_sensitivity);
    return true;
}

void ScrollRect::clamp_content() {
    Frame f;
    if (!frame_of(*this, f)) return;
    if (pending_) {
        glm::vec2 p = *pending_;
        // Dropped only once a layout exists; an earlier call keeps the request waiting.
        pending_.reset();
        glm::vec2 want{p.x * f.range.x, (1 - p.y) * f.range.y};
        glm::vec2 d = want - f.hidden;
        if (horizontal) f.content->anchored_position.x -= d.x / f.s;
        if (vertical) f.content->anchored_position.y += d.y / f.s;
        return;
    }
    // Both axes are bounded whatever the scroll flags say. Content smaller than the viewport has
    // range 0, so it is held at the top left.
    glm::vec2 h = f.hidden;
    if (h.y < 0) f.content->anchored_position.y += -h.y / f.s;
    else if (h.y > f.range.y) f.content->anchored_position.y -= (h.y - f.range.y) / f.s;
    if (h.x < 0) f.content->anchored_position.x -= -h.x / f.s;
    else if (h.x > f.range.x) f.content->anchored_position.x += (h.x - f.range.x) / f.s;
}

}  // namespace aranea::ui
