// One row of the ranking panel: avatar, position, nickname and medal (never the score).
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/render/texture.h"

namespace aranea::frontend {

class ItemR : public core::ComponentOf<ItemR> {
public:
    render::SpritePtr icon;  // the player's avatar
    int ind = 0;             // position shown, from 1
    std::string Nombre;
    render::SpritePtr pos;   // the medal

    void start() override { Iniciar(); }
    // Writes the four fields into the children "Image", "Text", "Nombre" and "Pos".
    void Iniciar();
};

}  // namespace aranea::frontend
