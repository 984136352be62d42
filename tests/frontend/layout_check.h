// Where buttons land on screens of any shape: their rectangles computed from the canvas area
// down, as the UI lays them out, whether their panel is open now or not.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/color.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace aranea::test_layout {

struct Placed {
    std::string name;
    render::Rect rect;  // pixels, y up
};

inline bool overlaps(const render::Rect& a, const render::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

inline bool inside(const render::Rect& a, const render::Rect& outer, float slack = 0.5f) {
    return a.x >= outer.x - slack && a.y >= outer.y - slack && a.x + a.width <= outer.x + outer.width + slack &&
           a.y + a.height <= outer.y + outer.height + slack;
}

namespace detail {
inline void walk(core::Object& o, const render::Rect& parent, float s, std::vector<Placed>& out) {
    // Cells of grids and scroll views move with their content; their own tests place them.
    if (o.get<ui::LayoutGroup>() || o.get<ui::ScrollRect>()) return;
    auto* rt = o.get<ui::RectTransform>();
    if (!rt) return;
    const render::Rect r = rt->compute(parent, s);
    if (o.get<ui::Button>()) out.push_back({o.name(), r});
    for (core::Transform* t : o.transform().children()) walk(t->object(), r, s, out);
}
}  // namespace detail

// The canvas area of a canvas root on a w x h screen.
inline render::Rect canvas_area(core::Object& canvas_root, int w, int h) {
    return canvas_root.get<ui::Canvas>()->area_for(w, h);
}

// Every button under `under` (inside the canvas on canvas_root), on a w x h screen.
inline std::vector<Placed> buttons_on_screen(core::Object& canvas_root, core::Object& under, int w, int h) {
    const ui::Canvas* c = canvas_root.get<ui::Canvas>();
    const render::Rect area = c->area_for(w, h);
    const float s = c->scale_for(int(std::lround(area.width)), int(std::lround(area.height)));
    // The chain of parents from the canvas root down to `under`.
    std::vector<core::Object*> chain;
    for (core::Object* p = &under; p && p != &canvas_root; p = p->parent()) chain.insert(chain.begin(), p);
    render::Rect r = area;
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        if (auto* rt = chain[i]->get<ui::RectTransform>()) r = rt->compute(r, s);
    std::vector<Placed> out;
    if (&under == &canvas_root) {
        for (core::Transform* t : canvas_root.transform().children()) detail::walk(t->object(), area, s, out);
    } else {
        detail::walk(under, r, s, out);
    }
    return out;
}

}  // namespace aranea::test_layout
