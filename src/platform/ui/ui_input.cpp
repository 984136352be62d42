/*
 * Drives a world's UiSystem with synthetic pointer, wheel, text and key input, through the same
 * methods that platform events end up in. Widget positions come from a fresh layout, and tap()
 * works out where its press will land before sending it. In a world without a UiSystem the calls
 * send nothing and answer with zero or false.
 */
#include "platform/ui/ui_input.h"

#include <algorithm>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"

namespace aranea::ui {

UiInput::UiInput(core::World& world) : ui_(UiSystem::of(world)) {}

glm::vec2 UiInput::point_of(const core::Object& widget) {
    if (!ui_) return {0, 0};
    ui_->layout();
    for (const core::Object* o = &widget; o; o = o->parent())
        if (auto* rt = o->get<RectTransform>()) return rt->screen_center();
    return {0, 0};
}

bool UiInput::tap(const core::Object& widget, int finger) {
    if (!ui_) return false;
    glm::vec2 p = point_of(widget);
    bool landed = false;
    // Asked before the press goes out, since the handlers it runs may move or hide what lies
    // there.
    for (core::Object* o = ui_->hit(p); o && !landed; o = o->parent()) landed = o == &widget;
    ui_->pointer_down(finger, p);
    ui_->pointer_up(finger, p);
    return landed;
}

void UiInput::press(glm::vec2 p, int finger) { if (ui_) ui_->pointer_down(finger, p); }
void UiInput::move(glm::vec2 p, int finger) { if (ui_) ui_->pointer_move(finger, p); }
void UiInput::release(glm::vec2 p, int finger) { if (ui_) ui_->pointer_up(finger, p); }

void UiInput::drag(glm::vec2 from, glm::vec2 to, int steps, int finger) {
    if (!ui_) return;
    steps = std::max(1, steps);
    ui_->pointer_down(finger, from);
    // From (0,0) to (80,0) in 8 steps the moves go to x = 10, 20 and on to 80, so the last one
    // reaches `to` before the release.
    for (int i = 1; i <= steps; ++i) ui_->pointer_move(finger, from + (to - from) * (float(i) / float(steps)));
    ui_->pointer_up(finger, to);
}

void UiInput::wheel(glm::vec2 p, float steps) { if (ui_) ui_->wheel(p, {0, steps}); }
void UiInput::type(const std::string& utf8) { if (ui_) ui_->text_input(utf8); }
void UiInput::key(Key k) { if (ui_) ui_->key(k); }

}  // namespace aranea::ui
