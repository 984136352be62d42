// Small helpers the scene builders use to lay out UI objects.
#pragma once
#include <glm/glm.hpp>
#include <string>

namespace aranea::core { class World; class Object; }

namespace aranea::scenes {

// An object with a RectTransform under parent.
core::Object* ui_object(core::World& w, const std::string& name, core::Object* parent);
// Fixed-size rectangle at an anchor point of the parent, offset in canvas units.
void anchored(core::Object* o, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size);
// Fills the parent with margins.
void stretch(core::Object* o, float left = 0, float bottom = 0, float right = 0, float top = 0);
// Three dots that pulse in turn, driven by the state "bolitas" of a state animator on panel.
void add_loading_dots(core::World& w, core::Object* panel);

}  // namespace aranea::scenes
