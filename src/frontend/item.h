// One flag cell of the flag grid: shows its index and, pressed, picks that flag on the menu.
#pragma once
#include "platform/core/component.h"

namespace aranea::frontend {

class Item : public core::ComponentOf<Item> {
public:
    int Id = 0;
    // The child text "Id" shows Id; the cell's button is bound to OnClick.
    void awake() override;
    void start() override;
    // Finds the object "Menu" and calls Banderaseleccionada with Id.
    void OnClick();
};

}  // namespace aranea::frontend
