// Small widget builders for the menu scene: panels, labels, buttons, input fields, scroll lists.
#pragma once
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/color.h"
#include "platform/render/texture.h"
#include "platform/ui/painter.h"

namespace aranea::core { class World; class Object; }
namespace aranea::ui { class Text; class Image; class Button; class InputField; class ScrollRect; }

namespace aranea::scenes::menu {

// The menu's palette.
namespace look {
inline constexpr render::Color shade{0.03f, 0.03f, 0.05f, 0.86f};     // panel boxes
inline constexpr render::Color solid{0.05f, 0.055f, 0.075f, 1};      // boxes over other boxes: nothing shows through
inline constexpr render::Color edge{0.62f, 0.08f, 0.06f, 1};          // box borders
inline constexpr render::Color button{1, 1, 1, 1};                     // main buttons (the skin as drawn)
inline constexpr render::Color quiet{0.42f, 0.42f, 0.48f, 1};         // secondary buttons (skin darkened)
inline constexpr render::Color ink{0.95f, 0.93f, 0.88f, 1};           // text
inline constexpr render::Color dim{0.7f, 0.68f, 0.64f, 1};            // labels at rest
inline constexpr render::Color warn{1.0f, 0.78f, 0.25f, 1};           // error lines
}  // namespace look

// A full-screen panel root (hidden or shown by the menu) under parent.
core::Object* panel(core::World& w, const std::string& name, core::Object* parent);
// A framed box at the centre of parent.
core::Object* box(core::World& w, const std::string& name, core::Object* parent, glm::vec2 size,
                  glm::vec2 offset = {0, 0});
// A text at an anchor point of parent.
ui::Text* label(core::World& w, const std::string& name, core::Object* parent, const std::string& text,
                glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, float font,
                ui::TextAnchor align = ui::TextAnchor::middle_center, render::Color color = look::ink);
// A button with a caption; fn runs on a click.
ui::Button* button(core::World& w, const std::string& name, core::Object* parent, const std::string& caption,
                   glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, std::function<void()> fn,
                   render::Color color = look::button, float font = 30);
// A picture button (no caption).
ui::Button* picture_button(core::World& w, const std::string& name, core::Object* parent,
                           render::SpritePtr picture, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
                           std::function<void()> fn);
// A one-line text field.
ui::InputField* input_field(core::World& w, const std::string& name, core::Object* parent, glm::vec2 anchor,
                            glm::vec2 offset, glm::vec2 size, const std::string& placeholder, int limit);
// A vertical scroll view with a content object (returned through content) that grows to its children.
ui::ScrollRect* scroll_list(core::World& w, const std::string& name, core::Object* parent, glm::vec2 anchor,
                            glm::vec2 offset, glm::vec2 size, core::Object*& content);

}  // namespace aranea::scenes::menu
