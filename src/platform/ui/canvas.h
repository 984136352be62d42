// A root of UI drawing: scales its tree from a reference resolution to the screen; sort order.
#pragma once
#include "platform/core/component.h"
#include <glm/glm.hpp>

namespace aranea::ui {

class Canvas : public core::ComponentOf<Canvas> {
public:
    glm::vec2 reference_resolution{800, 480};  // canvas units that fill the screen at scale 1
    // 0 scales by width, 1 by height, between: a blend (geometric) of both.
    float match_width_or_height = 0.5f;
    // True: the whole reference rectangle always fits the screen (the smaller of the two
    // scales), so nothing laid out for it is cut off on a narrower or wider screen.
    bool fit_inside = false;
    bool scale_with_screen = true;             // false: 1 pixel per canvas unit
    int sort_order = 0;                        // higher draws on top and is hit first
    // Pixels per canvas unit for a screen of w x h pixels.
    float scale_for(int w, int h) const;
};

}  // namespace aranea::ui
