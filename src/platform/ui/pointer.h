// Pointer events (mouse, finger, injected) as the UI delivers them to its widgets.
#pragma once
#include <functional>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace aranea::ui {

struct PointerEvent {
    int pointer = 0;              // 0 the mouse, 1.. fingers or injected presses
    glm::vec2 position{0, 0};     // screen pixels, x right, y up
    glm::vec2 press_position{0, 0};
    glm::vec2 delta{0, 0};        // since the previous event of this pointer
};

// Components that take pointer events on their object (and presses on its children that
// nothing nearer takes). Hooks default to nothing.
class PointerHandler : public core::Component {
public:
    // Takes part in routing only while this is true (and it is enabled and active).
    virtual bool accepts_pointer() const { return true; }
    // Whether a drag of a press that began on it stays with it (else it goes to a scroll view).
    virtual bool wants_drag() const { return false; }
    virtual void on_pointer_down(const PointerEvent&) {}
    // inside: released over this object (a click follows unless the press became a drag).
    virtual void on_pointer_up(const PointerEvent&, bool /*inside*/) {}
    virtual void on_click(const PointerEvent&) {}
    virtual void on_drag_begin(const PointerEvent&) {}
    virtual void on_drag(const PointerEvent&) {}
    virtual void on_drag_end(const PointerEvent&) {}
    // Wheel steps (positive: up / away from the user).
    virtual bool on_scroll(glm::vec2 /*steps*/) { return false; }
    // The press was taken over by a drag elsewhere.
    virtual void on_pointer_cancel(const PointerEvent&) {}
};

// A handler made of callbacks, for on-screen controls built by other modules (sticks, pads).
class PointerArea : public core::ComponentOf<PointerArea, PointerHandler> {
public:
    std::function<void(const PointerEvent&)> down, drag, up;
    bool wants_drag() const override { return true; }
    void on_pointer_down(const PointerEvent& e) override { held_ = true; if (down) down(e); }
    void on_drag(const PointerEvent& e) override { if (drag) drag(e); }
    void on_pointer_up(const PointerEvent& e, bool) override { held_ = false; if (up) up(e); }
    void on_pointer_cancel(const PointerEvent& e) override { held_ = false; if (up) up(e); }
    bool held() const { return held_; }
private:
    bool held_ = false;
};

}  // namespace aranea::ui
