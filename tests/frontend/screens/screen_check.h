// What a player sees of a laid-out UI tree: the visible buttons, fields, sliders, map views
// and inked texts, each with its rectangle on screen, and the faults among them: two that
// intersect, a text wider or taller than its box, a label off its button.
#pragma once
#include <string>
#include <vector>

#include "platform/render/color.h"

namespace aranea::core { class World; class Object; }
namespace aranea::ui { class TextShaper; }

namespace aranea::test_screens {

struct Seen {
    enum Kind { button, field, slider, view, text };
    Kind kind;
    std::string name;         // object name, with its parent's for tracing
    render::Rect rect;        // pixels, y up, clipped by the scroll views it lies in
    render::Rect box;         // texts: the whole box (rect is the inked part)
    core::Object* object = nullptr;
    int order = 0;            // draw order
};

// Everything a player sees of the world's canvases after the UI laid them out (the UiSystem
// of the world must have run layout()). A widget wholly under a later panel or pop-up that
// takes presses is hidden by it and left out.
std::vector<Seen> seen_on_screen(core::World& world, ui::TextShaper& shaper);

// Every fault, one line each; empty when the screen is clean.
std::vector<std::string> layout_faults(const std::vector<Seen>& seen, ui::TextShaper& shaper);

// The seen item of that object name (nullptr when not seen).
const Seen* find_seen(const std::vector<Seen>& seen, const std::string& name);

}  // namespace aranea::test_screens
