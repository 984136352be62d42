#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "platform/core/device.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/imgui_backend.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"

namespace aranea::ui {

namespace {
// Rectangles that do not overlap give a zero width or height, never a negative one. A 100x100
// rectangle at (0,0) and another at (60,80) give 40x20 at (60,80).
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x_max(), b.x_max()), y1 = std::min(a.y_max(), b.y_max());
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The upper edges count as outside, so a point on the border between two adjacent rectangles
// belongs to only one of them.
bool inside(const Rect& r, glm::vec2 p) {
    return p.x >= r.x && p.x < r.x_max() && p.y >= r.y && p.y < r.y_max();
}

PointerHandler* handler_of(core::Object* o) {
    if (!o) return nullptr;
    for (PointerHandler* h : o->get_all<PointerHandler>())
        if (h->enabled()) return h;
    return nullptr;
}

// The nearest object, from o upwards, with an enabled handler that passes the test.
template <class F>
core::Object* up_to(core::Object* o, F&& test) {
    for (; o; o = o->parent())
        if (PointerHandler* h = handler_of(o); h && test(*h)) return o;
    return nullptr;
}

bool takes_hits(core::Object& o) {
    for (Graphic* g : o.get_all<Graphic>())
        if (g->enabled() && g->raycast_target) return true;
    return handler_of(&o) != nullptr;
}

std::weak_ptr<core::Object> weak(core::Object* o) {
    return o ? o->weak_self() : std::weak_ptr<core::Object>();
}
}  // namespace

UiSystem::UiSystem(core::World& world, render::Renderer* renderer) : world_(world), renderer_(renderer) {
    if (renderer_) renderer_alive_ = renderer_->lifetime();
    if (renderer_ && !renderer_->headless()) {
        backend_ = Backend::create();
        if (backend_) {
            overlay_id_ = renderer_->add_overlay(100, [this](core::World&, int w, int h) { backend_->draw(*this, w, h); });
            renderer_->set_cover_query(this, [this](int w, int h) { return covers_screen(w, h); });
        }
    }
}

UiSystem::~UiSystem() {
    if (window_ && listener_id_) window_->remove_listener(listener_id_);
    if (renderer_ && overlay_id_ && !renderer_alive_.expired()) {
        renderer_->remove_overlay(overlay_id_);
        renderer_->clear_cover_query(this);
    }
}

void UiSystem::attach_window(render::Window& window) {
    if (window_ && listener_id_) window_->remove_listener(listener_id_);
    window_ = &window;
    listener_id_ = window.add_listener([this](const void* ev) { handle_platform_event(ev); });
}

UiSystem* UiSystem::of(const core::World& world) { return world.system<UiSystem>(); }

const std::vector<Canvas*>& UiSystem::sorted_canvases() {
    scratch_.clear();
    for (Canvas* c : world_.find_components<Canvas>()) {
        if (!c->enabled()) continue;
        bool nested = false;
        for (core::Object* p = c->object().parent(); p && !nested; p = p->parent()) nested = p->get<Canvas>() != nullptr;
        if (!nested) scratch_.emplace_back(c, c->sort_order);
    }
    if (scratch_ == seen_) return canvases_;
    std::swap(seen_, scratch_);
    canvases_.clear();
    for (const auto& [c, order] : seen_) {
        // Insertion keeps equal orders in the world's order, as a stable sort does, and a
        // handful of canvases needs no buffer.
        auto at = canvases_.end();
        while (at != canvases_.begin() && (*(at - 1))->sort_order > order) --at;
        canvases_.insert(at, c);
    }
    return canvases_;
}

void UiSystem::layout() {
    nodes_.clear();
    clippers_.clear();
    // Gathered before any visit, because visit() looks each object up here to decide whether its
    // children are clipped. Without an explicit viewport the scroll view's own object clips.
    for (ScrollRect* sr : world_.find_components<ScrollRect>())
        if (sr->enabled() && sr->clip) clippers_.push_back(sr->viewport ? sr->viewport.get() : &sr->object());
    int w = std::max(1, core::Device::screen_width()), h = std::max(1, core::Device::screen_height());
    if (renderer_ && !renderer_alive_.expired() && !renderer_->headless()) {
        w = std::max(1, renderer_->width());
        h = std::max(1, renderer_->height());
    }
    Rect screen{0, 0, float(w), float(h)};
    for (Canvas* c : sorted_canvases()) {
        const Rect area = c->area_for(w, h);
        float s = c->scale_for(int(std::lround(area.width)), int(std::lround(area.height)));
        core::Object& o = c->object();
        if (auto* rt = o.get<RectTransform>()) {
            rt->set_computed(area, s);
            if (auto* g = o.get<LayoutGroup>(); g && g->enabled()) g->arrange(*rt);
        }
        // The canvas rectangle comes from area_for() and was set above, so the walk starts at the
        // children. They are placed within the canvas area but clipped to the whole screen.
        for (core::Transform* t : o.transform().children()) visit(t->object(), area, screen, s);
    }
}

void UiSystem::visit(core::Object& o, const Rect& parent, const Rect& clip, float s) {
    if (!o.active_self() || o.is_destroy_pending()) return;
    RectTransform* rt = o.get<RectTransform>();
    Rect r = parent;
    if (rt) {
        r = rt->compute(parent, s);
        rt->set_computed(r, s);
        if (auto* g = o.get<LayoutGroup>(); g && g->enabled()) {
            g->arrange(*rt);
            r = rt->compute(parent, s);
            rt->set_computed(r, s);
        }
    }
    nodes_.push_back(Node{&o, rt, clip});
    bool clips = std::find(clippers_.begin(), clippers_.end(), &o) != clippers_.end();
    Rect child_clip = clips ? intersect(clip, r) : clip;
    size_t mark = nodes_.size();
    for (core::Transform* t : o.transform().children()) visit(t->object(), r, child_clip, s);
    // A scroll view keeps its content in bounds once the content's size is known.
    ScrollRect* sr = o.get<ScrollRect>();
    RectTransform* content = sr && sr->enabled() && sr->content ? sr->content->get<RectTransform>() : nullptr;
    if (content) {
        glm::vec2 before = content->anchored_position;
        sr->clamp_content();
        if (content->anchored_position != before) {
            nodes_.resize(mark);
            for (core::Transform* t : o.transform().children()) visit(t->object(), r, child_clip, s);
        }
    }
}

core::Object* UiSystem::hit(glm::vec2 p) {
    layout();
    // Whether an object takes hits is asked only here, under the point: a frame's layout
    // would otherwise walk every component of every UI object for the few presses there are.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        if (!it->rect || !inside(it->rect->screen_rect(), p) || !inside(it->clip, p)) continue;
        if (takes_hits(*it->object)) return it->object;
    }
    return nullptr;
}

bool UiSystem::pointer_captured(int pointer) const {
    auto it = presses_.find(pointer);
    return it != presses_.end() && (!it->second.target.expired() || !it->second.drag.expired());
}

void UiSystem::pointer_down(int pointer, glm::vec2 p) {
    // A second press of a held pointer first ends the old one, so the widget pressed before gets
    // its release.
    if (presses_.count(pointer)) pointer_up(pointer, p);
    core::Object* hit_obj = hit(p);
    core::Object* target = up_to(hit_obj, [](PointerHandler&) { return true; });
    PointerHandler* h = handler_of(target);
    if (h && !h->accepts_pointer()) {
        target = nullptr;   // a disabled widget swallows the press
        h = nullptr;
    }
    // Pressing anywhere but the focused field ends its editing.
    if (InputField* f = focused_field(); f && &f->object() != target) set_focus(nullptr);
    Press pr;
    pr.target = weak(target);
    pr.start = pr.last = p;
    // Kept even when no widget takes the press. A drag that starts on a disabled button can then
    // still look upwards from here and scroll the view around it.
    pr.hit = weak(hit_obj);
    // Stored before the handler runs, so pointer_captured() already sees the press from inside
    // on_pointer_down().
    presses_[pointer] = pr;
    if (h) h->on_pointer_down(PointerEvent{pointer, p, p, {0, 0}});
}

void UiSystem::pointer_move(int pointer, glm::vec2 p) {
    auto it = presses_.find(pointer);
    // Mouse motion with no button held has no press and ends here.
    if (it == presses_.end()) return;
    Press& pr = it->second;
    PointerEvent e{pointer, p, pr.start, p - pr.last};
    pr.last = p;
    if (!pr.dragging) {
        // Compared with the start, not the last position, so many small moves add up to a drag.
        if (glm::length(p - pr.start) < drag_threshold) return;
        pr.dragging = true;
        core::Object* target = pr.target.lock().get();
        PointerHandler* th = handler_of(target);
        core::Object* drag = nullptr;
        // The pressed widget has first claim on the drag. Otherwise the search goes upwards, and
        // an ancestor that takes over cancels the press. If nobody wants the drag, the target
        // stays and a release over it still clicks.
        if (th && th->wants_drag()) drag = target;
        else {
            core::Object* from = target ? target->parent() : pr.hit.lock().get();
            drag = up_to(from, [](PointerHandler& h) { return h.wants_drag() && h.accepts_pointer(); });
            // The press turns into a drag of what holds it: no click follows.
            if (th && drag) th->on_pointer_cancel(e);
            if (drag) pr.target.reset();
        }
        pr.drag = weak(drag);
        if (PointerHandler* dh = handler_of(drag)) {
            dh->on_drag_begin(e);
            // The first drag event carries the whole way from the start, so the distance covered
            // below the threshold is not lost. With a threshold of 10, moves to x = 6 and then 12
            // report a delta of 12 here, while e holds only 6.
            dh->on_drag(PointerEvent{pointer, p, pr.start, p - pr.start});
        }
        return;
    }
    if (PointerHandler* dh = handler_of(pr.drag.lock().get())) dh->on_drag(e);
}

void UiSystem::pointer_up(int pointer, glm::vec2 p) {
    auto it = presses_.find(pointer);
    if (it == presses_.end()) return;
    // Copied and erased before any handler runs, so a handler that sends pointer input or changes
    // scene finds this pointer already released.
    Press pr = it->second;
    presses_.erase(it);
    PointerEvent e{pointer, p, pr.start, p - pr.last};
    core::Object* drag = pr.drag.lock().get();
    core::Object* target = pr.target.lock().get();
    if (PointerHandler* dh = handler_of(drag)) dh->on_drag_end(e);
    PointerHandler* th = handler_of(target);
    if (!th) return;
    // Released over the pressed widget (or something inside it).
    bool over = false;
    for (core::Object* o = hit(p); o && !over; o = o->parent()) over = o == target;
    th->on_pointer_up(e, over);
    // A widget that dragged itself gets no click. One that was pressed, moved past the threshold
    // with no drag taker and released over itself does.
    if (over && !(pr.dragging && drag == target)) {
        // Looked up again because on_pointer_up() may have disabled the handler or made it refuse
        // input.
        if (PointerHandler* again = handler_of(target); again && again->accepts_pointer()) again->on_click(e);
    }
}

void UiSystem::wheel(glm::vec2 p, glm::vec2 steps) {
    // Goes up from the hit object until a handler's on_scroll() returns true, so one that declines
    // leaves the wheel to what holds it.
    for (core::Object* o = hit(p); o; o = o->parent())
        if (PointerHandler* h = handler_of(o); h && h->on_scroll(steps)) return;
}

InputField* UiSystem::focused_field() const {
    core::Object* o = focused_.lock().get();
    return o ? o->get<InputField>() : nullptr;
}

void UiSystem::set_focus(InputField* field) {
    InputField* old = focused_field();
    if (old == field) return;
    // Switched before unfocus() is called, so anything that runs from there already sees the new
    // field as focused.
    focused_ = weak(field ? &field->object() : nullptr);
    if (old) old->unfocus();
    if (field) field->focused_ = true;
    if (window_) {
        if (field) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
}

void UiSystem::text_input(const std::string& utf8) {
    if (InputField* f = focused_field()) f->insert(utf8);
}

void UiSystem::key(Key k) {
    InputField* f = focused_field();
    if (!f) return;
    switch (k) {
    case Key::backspace: f->backspace(); break;
    case Key::enter:
    case Key::escape:
    case Key::tab: set_focus(nullptr); break;
    }
}

void UiSystem::frame(core::World&) { layout(); }

void UiSystem::object_destroyed(core::Object& o) {
    // Nodes hold raw pointers, and the list stays in use until the next layout().
    std::erase_if(nodes_, [&](const Node& n) { return n.object == &o; });
}

void UiSystem::scene_activated(core::World&) {
    // Presses from the previous scene are forgotten without a release or cancel, so a pointer
    // still held down does nothing until it is pressed again.
    presses_.clear();
    set_focus(nullptr);
    nodes_.clear();
}

namespace {
// Whether img, drawn in r under clip, paints every pixel of screen with full alpha.
bool hides(const Image& img, Rect r, const Rect& clip, const Rect& screen, float scale) {
    if (!img.enabled() || img.fill != FillMethod::none) return false;
    if ((img.color * img.tint).a < 1) return false;
    if (img.sprite) {
        const render::Texture* t = img.sprite->texture().get();
        if (!t || t->is_render_target() || !t->opaque()) return false;
        if (img.preserve_aspect && img.sprite->rect().height > 0 && r.height > 0) {
            // The fitted rectangle Image::draw paints.
            const float want = img.sprite->rect().width / img.sprite->rect().height, have = r.width / r.height;
            if (have > want) r = Rect{r.x + (r.width - r.height * want) / 2, r.y, r.height * want, r.height};
            else r = Rect{r.x, r.y + (r.height - r.width / want) / 2, r.width, r.width / want};
        }
    } else if (img.corner_radius * scale > 0) {
        return false;
    }
    const Rect drawn = intersect(r, clip);
    return drawn.x <= screen.x && drawn.y <= screen.y && drawn.x_max() >= screen.x_max() &&
           drawn.y_max() >= screen.y_max();
}
}  // namespace

bool UiSystem::covers_screen(int w, int h) {
    layout();
    laid_out_for_ = renderer_ && !renderer_alive_.expired() ? renderer_->stats().frames : 0;
    const Rect screen{0, 0, float(w), float(h)};
    for (const Node& n : nodes_) {
        if (!n.rect) continue;
        for (Image* img : n.object->get_all<Image>())
            if (hides(*img, n.rect->screen_rect(), n.clip, screen, n.rect->scale())) return true;
    }
    return false;
}

void UiSystem::paint(Painter& painter) {
    // The cover question of this frame has just laid the canvases out.
    const bool fresh = laid_out_for_ != 0 && renderer_ && !renderer_alive_.expired() &&
                       laid_out_for_ == renderer_->stats().frames;
    laid_out_for_ = 0;
    if (!fresh) layout();
    for (const Node& n : nodes_) {
        if (!n.rect) continue;
        if (n.clip.width <= 0 || n.clip.height <= 0) continue;
        painter.push_clip(n.clip);
        for (Graphic* g : n.object->get_all<Graphic>())
            if (g->enabled()) g->draw(painter, *n.rect);
        for (Selectable* s : n.object->get_all<Selectable>())
            if (s->enabled()) s->paint(painter, *n.rect);
        painter.pop_clip();
    }
}

void UiSystem::handle_platform_event(const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    int w = window_ ? window_->width() : core::Device::screen_width();
    int h = window_ ? window_->height() : core::Device::screen_height();
    // Mouse coordinates are in window points; the drawable may have more pixels.
    float sx = 1, sy = 1;
    if (window_) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(static_cast<SDL_Window*>(window_->native_handle()), &ww, &wh);
        if (ww > 0 && wh > 0) sx = float(w) / float(ww), sy = float(h) / float(wh);
    }
    // Scales points to pixels and turns y upwards. With an 800x600 window and a 1600x1200
    // drawable, a mouse at (100,50) becomes (200,1100).
    auto mouse = [&](int x, int y) { return glm::vec2(float(x) * sx, float(h) - float(y) * sy); };
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID. They are ignored,
        // because the finger events below already deliver the touch. The mouse itself is pointer
        // 0.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) pointer_down(0, mouse(e.button.x, e.button.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) pointer_up(0, mouse(e.button.x, e.button.y));
        break;
    case SDL_MOUSEMOTION:
        // Remembered because the wheel case takes its position from here.
        mouse_ = mouse(e.motion.x, e.motion.y);
        if (e.motion.which != SDL_TOUCH_MOUSEID) pointer_move(0, mouse_);
        break;
    case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) wheel(mouse_, glm::vec2(float(e.wheel.x), float(e.wheel.y)));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger ids are large and arbitrary; pointers 1.. are handed out while they touch.
        int64_t fid = int64_t(e.tfinger.fingerId);
        int id = 0;
        for (auto& [k, v] : fingers_)
            if (v == fid) id = k;
        if (!id) {
            // A motion or release of a finger whose press was not seen has no pointer and is
            // dropped.
            if (e.type != SDL_FINGERDOWN) break;
            // Takes the lowest free number. With fingers 1 and 2 down, lifting the first frees 1
            // for the next touch.
            for (id = 1; fingers_.count(id); ++id) {}
            fingers_[id] = fid;
        }
        // SDL gives touch positions as fractions of the window from the top left, so they are
        // scaled straight to pixels and y is flipped.
        glm::vec2 p(e.tfinger.x * float(w), (1.0f - e.tfinger.y) * float(h));
        if (e.type == SDL_FINGERDOWN) pointer_down(id, p);
        else if (e.type == SDL_FINGERMOTION) pointer_move(id, p);
        else {
            pointer_up(id, p);
            fingers_.erase(id);
        }
        break;
    }
    case SDL_TEXTINPUT:
        text_input(e.text.text);
        break;
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE) key(Key::backspace);
        else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) key(Key::enter);
        else if (e.key.keysym.sym == SDLK_TAB) key(Key::tab);
        break;
    default:
        break;
    }
}

}  // namespace aranea::ui
