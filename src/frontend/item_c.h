// A zone cell (an alternative to the five zone tabs): pressed, shows that zone's ranking.
#pragma once
#include "platform/core/component.h"
#include "platform/render/texture.h"

namespace aranea::frontend {

class ItemC : public core::ComponentOf<ItemC> {
public:
    int Id = 0;                // zone tab 0..4
    render::SpritePtr icon;
    // The child "Id" shows Id and the child "Image" shows icon; the button calls OnClick.
    void awake() override;
    void start() override;
    // Finds the object "Menu" and calls camposeleccionado with Id.
    void OnClick();
};

}  // namespace aranea::frontend
