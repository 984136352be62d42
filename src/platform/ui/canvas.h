// A root of UI drawing: scales its tree from a reference resolution to the screen; sort order.
#pragma once
#include "platform/core/component.h"
#include <glm/glm.hpp>

#include "platform/render/color.h"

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
    // 0: the canvas spans the screen; else width / height of the centred area it keeps to,
    // leaving bars where the screen is wider or taller (shapes equal to two decimals fill it).
    float fixed_aspect = 0;
    // Pixels per canvas unit for a screen (or area) of w x h pixels.
    float scale_for(int w, int h) const;
    // The rectangle (pixels, y up) the canvas lays out in on a screen of w x h pixels.
    render::Rect area_for(int w, int h) const;
};

}  // namespace aranea::ui
