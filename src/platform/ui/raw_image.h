// A texture (also a camera's render target) filling its rectangle.
#pragma once
#include "platform/render/texture.h"
#include "platform/ui/graphic.h"

namespace aranea::ui {

class RawImage : public core::ComponentOf<RawImage, Graphic> {
public:
    RawImage() = default;
    explicit RawImage(render::TexturePtr t) : texture(std::move(t)) {}
    render::TexturePtr texture;        // none: a flat colour rectangle
    Rect uv_rect{0, 0, 1, 1};          // part of the texture shown (0,0 top left)
    void draw(Painter& p, const RectTransform& rt) override;
};

}  // namespace aranea::ui
