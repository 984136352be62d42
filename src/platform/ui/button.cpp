#include "platform/ui/button.h"

namespace aranea::ui {

void Button::invoke() {
    if (!interactable || !is_active_and_enabled()) return;
    // Copied: a handler may change the listeners (or destroy this button).
    auto list = listeners_;
    for (auto& fn : list)
        if (fn) fn();
}

void Button::on_click(const PointerEvent&) { invoke(); }

}  // namespace aranea::ui
