// An on/off switch with a check box; change handlers get the new state.
#pragma once
#include <functional>
#include <vector>

#include "platform/ui/selectable.h"

namespace aranea::ui {

class Toggle : public core::ComponentOf<Toggle, Selectable> {
public:
    bool is_on() const { return on_; }
    // Sets the state; handlers run when it changes and notify is set.
    void set_is_on(bool on, bool notify = true);
    void add_listener(std::function<void(bool)> fn) { listeners_.push_back(std::move(fn)); }
    void remove_all_listeners() { listeners_.clear(); }
    void on_click(const PointerEvent& e) override;
    void paint(Painter& p, const RectTransform& rt) override;

    Color box_color{1, 1, 1, 1};
    Color check_color{0.1f, 0.55f, 0.15f, 1};
    float box_size = 0;               // canvas units; 0: the rectangle's height
    bool draw_box = true;             // false when the scene draws its own check mark
    Color label_tint{1, 1, 1, 1};

private:
    bool on_ = false;
    std::vector<std::function<void(bool)>> listeners_;
};


}  // namespace aranea::ui
