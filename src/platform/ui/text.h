// UI text: UTF-8 in any script, colour, size, alignment and wrapping.
#pragma once
#include <string>

#include "platform/ui/graphic.h"

namespace aranea::ui {

class Text : public core::ComponentOf<Text, Graphic> {
public:
    Text() { raycast_target = false; }
    explicit Text(std::string s, float size = 24) : text(std::move(s)), font_size(size) { raycast_target = false; }
    std::string text;
    float font_size = 24;              // canvas units
    TextAnchor alignment = TextAnchor::upper_left;
    bool wrap = true;                  // wrap at the rectangle's width
    bool bold = false;
    bool shadow = false;               // a dark rim and drop shadow for text over pictures
    // Names and other single lines: shrunk (down to min_fit of the size) to stay on one line
    // inside the rectangle, and cut at its edges beyond that.
    bool fit = false;
    float min_fit = 0.45f;
    void draw(Painter& p, const RectTransform& rt) override;
};

}  // namespace aranea::ui
