/*
 * Keeps track of a held press and, on each late update, writes the colour for the current state
 * into the tint of the object's Graphics, replacing whatever tint was set there before.
 */
#include "platform/ui/selectable.h"

#include "platform/core/object.h"
#include "platform/ui/graphic.h"

namespace aranea::ui {

Color Selectable::state_color() const {
    if (!interactable) return disabled_color;
    return pressed_ > 0 ? pressed_color : normal_color;
}

void Selectable::on_pointer_down(const PointerEvent&) { pressed_ = 1; }
void Selectable::on_pointer_up(const PointerEvent&, bool) { pressed_ = 0; }
void Selectable::on_pointer_cancel(const PointerEvent&) { pressed_ = 0; }

void Selectable::late_update() {
    if (!interactable) pressed_ = 0;
    Color c = state_color();
    for (Graphic* g : object().get_all<Graphic>()) g->tint = c;
}

}  // namespace aranea::ui
