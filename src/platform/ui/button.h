// A button: click handlers run when a press is released over it while interactable.
#pragma once
#include <functional>
#include <vector>

#include "platform/ui/selectable.h"

namespace aranea::ui {

class Button : public core::ComponentOf<Button, Selectable> {
public:
    Button() = default;
    explicit Button(std::function<void()> fn) { add_listener(std::move(fn)); }
    // Handlers run in the order added.
    void add_listener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void remove_all_listeners() { listeners_.clear(); }
    int listener_count() const { return int(listeners_.size()); }
    // Runs the handlers as a click would (when interactable and active).
    void invoke();
    void on_click(const PointerEvent& e) override;

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace aranea::ui
