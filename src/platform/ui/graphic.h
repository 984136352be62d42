// Base of UI pieces that draw: a colour and whether pointer hits land on them.
#pragma once
#include "platform/core/component.h"
#include "platform/ui/painter.h"

namespace aranea::ui {

class RectTransform;

class Graphic : public core::Component {
public:
    Color color{1, 1, 1, 1};
    bool raycast_target = true;   // pointer presses inside it hit this object
    // Draws inside rect (screen pixels); called only with a window.
    virtual void draw(Painter& p, const RectTransform& rt) = 0;
    // Colour multiplied in by a button's state (normal, pressed, disabled looks).
    Color tint{1, 1, 1, 1};
};

}  // namespace aranea::ui
