// A sprite (or a flat colour when none) filling its rectangle.
#pragma once
#include "platform/render/texture.h"
#include "platform/ui/graphic.h"

namespace aranea::ui {

enum class FillMethod { none, horizontal, vertical };

class Image : public core::ComponentOf<Image, Graphic> {
public:
    Image() = default;
    explicit Image(render::SpritePtr s, Color c = {1, 1, 1, 1}) : sprite(std::move(s)) { color = c; }
    render::SpritePtr sprite;          // none: a flat colour rectangle
    bool preserve_aspect = false;      // fit the sprite inside, keeping its shape
    FillMethod fill = FillMethod::none;
    float fill_amount = 1;             // 0 to 1 of the rectangle drawn (from the left or bottom)
    float corner_radius = 0;           // canvas units, flat colour rectangles only
    Color outline{0, 0, 0, 0};         // a border when its alpha is above 0
    void draw(Painter& p, const RectTransform& rt) override;
};

}  // namespace aranea::ui
