// A horizontal slider: value between a minimum and a maximum, set by pressing and dragging.
#pragma once
#include <functional>
#include <vector>

#include "platform/ui/selectable.h"

namespace aranea::ui {

class Slider : public core::ComponentOf<Slider, Selectable> {
public:
    float min_value() const { return min_; }
    float max_value() const { return max_; }
    // Range; max below min is swapped. The value is clamped into it.
    void set_range(float min, float max);
    float value() const { return value_; }
    // Clamped (and rounded with whole_numbers); handlers run when it changes and notify is set.
    void set_value(float v, bool notify = true);
    float normalized_value() const;
    void set_normalized_value(float t, bool notify = true);
    bool whole_numbers = false;
    void add_listener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }

    Color track_color{0.15f, 0.15f, 0.18f, 0.9f};
    Color fill_color{0.85f, 0.55f, 0.1f, 1};
    Color knob_color{1, 1, 1, 1};

    bool wants_drag() const override { return true; }
    void on_pointer_down(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;
    void paint(Painter& p, const RectTransform& rt) override;

private:
    void set_from_point(glm::vec2 p);
    float min_ = 0, max_ = 1, value_ = 0;
    std::vector<std::function<void(float)>> listeners_;
};


}  // namespace aranea::ui
