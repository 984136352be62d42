// Layout groups: place the active children of their object in a grid or a column.
#pragma once
#include "platform/core/component.h"
#include <glm/glm.hpp>

namespace aranea::ui {

class RectTransform;

struct Padding { float left = 0, right = 0, top = 0, bottom = 0; };

class LayoutGroup : public core::Component {
public:
    Padding padding;
    // Grows (or shrinks) this object's height to hold every child (scroll contents).
    bool fit_height = false;
    // Places the children (canvas units); called by the UI layout before rectangles are computed.
    virtual void arrange(RectTransform& self) = 0;
};

// Cells of a fixed size, left to right then top to bottom.
class GridLayout : public core::ComponentOf<GridLayout, LayoutGroup> {
public:
    glm::vec2 cell_size{100, 100};    // canvas units
    glm::vec2 spacing{0, 0};
    int columns = 0;                  // fixed column count; 0: as many as the width holds
    void arrange(RectTransform& self) override;
};

// Children one under the other, from the top, each with its own height.
class VerticalLayout : public core::ComponentOf<VerticalLayout, LayoutGroup> {
public:
    float spacing = 0;                // canvas units
    bool stretch_width = true;        // children take the full inner width
    void arrange(RectTransform& self) override;
};

}  // namespace aranea::ui
