#include "frontend/screens/screen_check.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/text_shaper.h"

namespace aranea::test_screens {
namespace {

using render::Rect;

// Under a pixel of contact is two edges touching, not one widget over another.
constexpr float kSlack = 1.0f;

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool contains(const Rect& outer, const Rect& a) {
    return a.x >= outer.x - kSlack && a.y >= outer.y - kSlack && a.x + a.width <= outer.x + outer.width + kSlack &&
           a.y + a.height <= outer.y + outer.height + kSlack;
}

bool is_ancestor(const core::Object* a, const core::Object* of) {
    for (const core::Object* p = of ? of->parent() : nullptr; p; p = p->parent())
        if (p == a) return true;
    return false;
}

std::string label(const core::Object& o) {
    return o.parent() ? o.parent()->name() + "/" + o.name() : o.name();
}

// The part of a text's box its letters cover, as the painter places them (lines of the font
// size, aligned in the box; a fitted line shrinks to its box down to its smallest size).
Rect ink(const ui::Text& t, const Rect& box, float scale, ui::TextShaper& shaper) {
    float size = t.font_size * scale;
    float w = 0;
    int lines = 0;
    if (t.fit) {
        const float smallest = size * t.min_fit;
        for (int k = 0; k < 3; ++k) {
            const float full = shaper.width(t.text, size, t.bold);
            if (full <= box.width || full <= 0 || size <= smallest) break;
            size = std::max(smallest, size * box.width / full * (k ? 0.97f : 1.0f));
        }
        w = shaper.width(t.text, size, t.bold);
        lines = 1;
    } else {
        for (const std::string& l : shaper.wrap(t.text, size, t.bold, t.wrap ? std::max(1.0f, box.width) : 0.0f)) {
            w = std::max(w, shaper.width(l, size, t.bold));
            ++lines;
        }
    }
    const float h = size * float(lines);
    const int col = int(t.alignment) % 3, row = int(t.alignment) / 3;
    const float x = col == 0 ? box.x : col == 1 ? box.x + (box.width - w) / 2 : box.x + box.width - w;
    const float top = box.y + box.height;
    const float y_top = row == 0 ? top : row == 1 ? top - (box.height - h) / 2 : box.y + h;
    return {x, y_top - h, w, h};
}

struct Walker {
    ui::TextShaper& shaper;
    Rect canvas;
    std::vector<Seen> out;
    std::vector<std::pair<core::Object*, Rect>> panels;  // full-screen press takers, in order
    std::vector<int> panel_order;
    int order = 0;
    int in_scroll = 0;

    void visit(core::Object& o, const Rect& clip) {
        if (!o.active_self() || o.is_destroy_pending()) return;
        auto* rt = o.get<ui::RectTransform>();
        if (!rt) return;
        const Rect r = rt->screen_rect();
        const Rect shown = intersect(r, clip);
        const int me = order++;
        const bool on_screen = shown.width > kSlack && shown.height > kSlack;
        auto add = [&](Seen::Kind k, Rect rect, Rect box) {
            out.push_back({k, label(o), rect, box, &o, me});
        };
        if (on_screen) {
            if (auto* b = o.get<ui::Button>(); b && b->enabled()) add(Seen::button, shown, r);
            if (auto* f = o.get<ui::InputField>(); f && f->enabled()) add(Seen::field, shown, r);
            if (auto* s = o.get<ui::Slider>(); s && s->enabled() && s->interactable) add(Seen::slider, shown, r);
            // A picture view (the map) covers what lies under it; full-screen overlays do not count.
            if (auto* v = o.get<ui::RawImage>(); v && v->enabled() && r.width * r.height < 0.5f * canvas.width * canvas.height)
                add(Seen::view, shown, r);
            // The touch stick's ring: a press there moves the soldier.
            if (auto* i = o.get<ui::Image>(); i && i->enabled() && o.name() == "mando_base") add(Seen::view, shown, r);
            if (auto* t = o.get<ui::Text>(); t && t->enabled() && !t->text.empty() && t->color.a * t->tint.a > 0.05f) {
                const Rect inked = ink(*t, r, rt->scale(), shaper);
                const Rect vis = intersect(inked, clip);
                if (vis.width > kSlack && vis.height > kSlack) add(Seen::text, inked, r);
            }
            // A box that takes presses and holds widgets (a panel or a pop-up) hides what lies
            // wholly under it; rows of a scroll list never hide each other that way.
            const bool veil = r.width * r.height >= 0.5f * canvas.width * canvas.height;
            if (in_scroll == 0 && (veil || !o.get<ui::Button>()) && !o.transform().children().empty())
                for (auto* g : o.get_all<ui::Graphic>()) {
                    if (!g->enabled() || !g->raycast_target || g->color.a < 0.5f) continue;
                    panels.push_back({&o, r});
                    panel_order.push_back(me);
                    break;
                }
        }
        Rect child_clip = clip;
        if (auto* sr = o.get<ui::ScrollRect>(); sr && sr->enabled() && sr->clip) {
            core::Object* vp = sr->viewport ? sr->viewport.get() : &o;
            if (vp == &o) child_clip = intersect(clip, r);
        }
        const bool scrolls = o.get<ui::ScrollRect>() != nullptr;
        in_scroll += scrolls;
        for (core::Transform* t : o.transform().children()) {
            core::Object& c = t->object();
            Rect cc = child_clip;
            // A scroll view whose viewport is a child clips from that child down.
            if (auto* sr = o.get<ui::ScrollRect>(); sr && sr->enabled() && sr->clip && sr->viewport.get() == &c)
                if (auto* vr = c.get<ui::RectTransform>()) cc = intersect(cc, vr->screen_rect());
            visit(c, cc);
        }
        in_scroll -= scrolls;
    }
};

}  // namespace

std::vector<Seen> seen_on_screen(core::World& world, ui::TextShaper& shaper) {
    std::vector<ui::Canvas*> canvases;
    for (ui::Canvas* c : world.find_components<ui::Canvas>()) {
        if (!c->enabled() || !c->object().active_in_hierarchy()) continue;
        bool nested = false;
        for (core::Object* p = c->object().parent(); p && !nested; p = p->parent()) nested = p->get<ui::Canvas>() != nullptr;
        if (!nested) canvases.push_back(c);
    }
    std::stable_sort(canvases.begin(), canvases.end(), [](ui::Canvas* a, ui::Canvas* b) { return a->sort_order < b->sort_order; });
    std::vector<Seen> all;
    std::vector<std::pair<core::Object*, Rect>> panels;
    std::vector<int> panel_order;
    int order = 0;
    for (ui::Canvas* c : canvases) {
        auto* rt = c->object().get<ui::RectTransform>();
        if (!rt) continue;
        Walker w{shaper, rt->screen_rect(), {}, {}, {}, order, 0};
        for (core::Transform* t : c->object().transform().children()) w.visit(t->object(), rt->screen_rect());
        order = w.order;
        all.insert(all.end(), w.out.begin(), w.out.end());
        panels.insert(panels.end(), w.panels.begin(), w.panels.end());
        panel_order.insert(panel_order.end(), w.panel_order.begin(), w.panel_order.end());
    }
    std::vector<Seen> seen;
    for (const Seen& s : all) {
        bool hidden = false;
        for (size_t k = 0; k < panels.size() && !hidden; ++k)
            hidden = panel_order[k] > s.order && panels[k].first != s.object && !is_ancestor(panels[k].first, s.object) &&
                     contains(panels[k].second, s.rect);
        if (!hidden) seen.push_back(s);
    }
    return seen;
}

std::vector<std::string> layout_faults(const std::vector<Seen>& seen, ui::TextShaper&) {
    std::vector<std::string> faults;
    char buf[512];
    auto r_str = [](const Rect& r) {
        char b[96];
        std::snprintf(b, sizeof b, "(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        return std::string(b);
    };
    for (const Seen& s : seen) {
        if (s.kind != Seen::text) continue;
        const std::string what = "\"" + s.object->get<ui::Text>()->text.substr(0, 40) + "\" (" + s.name + ")";
        if (s.rect.width > s.box.width + kSlack || s.rect.height > s.box.height + kSlack)
            faults.push_back(what + " needs " + r_str(s.rect) + ", its box is " + r_str(s.box));
        for (const Seen& b : seen)
            if (b.kind == Seen::button && is_ancestor(b.object, s.object) && !contains(b.box, s.rect))
                faults.push_back(what + " " + r_str(s.rect) + " runs off its button " + b.name + " " + r_str(b.rect));
    }
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) {
            const Seen& a = seen[i];
            const Seen& b = seen[j];
            if (a.object == b.object || is_ancestor(a.object, b.object) || is_ancestor(b.object, a.object)) continue;
            const Rect x = intersect(a.rect, b.rect);
            if (x.width <= kSlack || x.height <= kSlack) continue;
            std::snprintf(buf, sizeof buf, "%s %s and %s %s intersect", a.name.c_str(), r_str(a.rect).c_str(),
                          b.name.c_str(), r_str(b.rect).c_str());
            faults.push_back(buf);
        }
    return faults;
}

const Seen* find_seen(const std::vector<Seen>& seen, const std::string& name) {
    for (const Seen& s : seen)
        if (s.object && s.object->name() == name) return &s;
    return nullptr;
}

}  // namespace aranea::test_screens
