// Injected input, the way a finger gives it: tests and the autoplay bot press widgets with it.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/ui/ui_system.h"

namespace aranea::ui {

class UiInput {
public:
    explicit UiInput(core::World& world);
    // False when the world has no UI.
    bool available() const { return ui_ != nullptr; }
    // Screen point (pixels, y up) at the centre of an object's rectangle after a fresh layout.
    glm::vec2 point_of(const core::Object& widget);
    // Presses and releases at the object's centre. True when the press landed on it (or a
    // child of it); a covered, hidden or clipped widget gets nothing.
    bool tap(const core::Object& widget, int finger = 1);
    // Press, move and release at screen points.
    void press(glm::vec2 p, int finger = 1);
    void move(glm::vec2 p, int finger = 1);
    void release(glm::vec2 p, int finger = 1);
    // Press at from, move to `to` in steps, release.
    void drag(glm::vec2 from, glm::vec2 to, int steps = 8, int finger = 1);
    void wheel(glm::vec2 p, float steps);
    // Types UTF-8 text into the focused field.
    void type(const std::string& utf8);
    void key(Key k);

private:
    UiSystem* ui_;
};

}  // namespace aranea::ui
