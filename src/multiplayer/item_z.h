// One entry of the lobby's room list: its room, its player count and its button.
#pragma once
#include <string>

#include "platform/core/component.h"

namespace aranea::multiplayer {

// What an entry's click reaches: the director of the scene's "nueva_arana".
class SalaElegida {
public:
    virtual ~SalaElegida() = default;
    virtual void jugarAqui(const std::string& habi) = 0;
};

class ItemZ : public core::ComponentOf<ItemZ> {
public:
    std::string mname;
    int juga = 0;  // 0: the entry offering a new room
    std::string estado;  // the room's state and time played; "" while the room list has none

    // Colours and texts of the children "Button" (image with a text child), "Tex_New" (the
    // name), "Tex_num" (players) and "Tex_Estado" (state).
    void start() override;
    // Joins or creates the room; a full entry ignores the click.
    void OnClick();
    void aplicar_aspecto();
};

}  // namespace aranea::multiplayer
