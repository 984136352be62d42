// Base of the interactive widgets: interactable flag, pressed state, colour looks.
#pragma once
#include "platform/ui/pointer.h"
#include "platform/ui/painter.h"

namespace aranea::ui {

class RectTransform;

class Selectable : public PointerHandler {
public:
    bool interactable = true;
    // Looks multiplied into the object's Graphic (its Image, say) by state.
    Color normal_color{1, 1, 1, 1};
    Color pressed_color{0.78f, 0.78f, 0.78f, 1};
    Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};

    bool accepts_pointer() const override { return interactable; }
    bool is_pressed() const { return pressed_ > 0; }
    // The look for the current state.
    Color state_color() const;
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e, bool inside) override;
    void on_pointer_cancel(const PointerEvent& e) override;
    void on_disable() override { pressed_ = 0; }
    void late_update() override;   // applies the look to the object's Graphic
    // Draws the widget's own parts (box, knob, text) over the object's graphics.
    virtual void paint(Painter&, const RectTransform&) {}

private:
    int pressed_ = 0;
};

}  // namespace aranea::ui
