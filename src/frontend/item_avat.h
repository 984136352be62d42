// One avatar cell of the avatar grid: shows its index and, pressed, picks that avatar.
#pragma once
#include "platform/core/component.h"

namespace aranea::frontend {

class ItemAvat : public core::ComponentOf<ItemAvat> {
public:
    int Id = 0;
    // The child text "Id" shows Id; the cell's button is bound to OnClick.
    void awake() override;
    void start() override;
    // Finds the object "Menu" and calls Avatarseleccionada with Id.
    void OnClick();
};

}  // namespace aranea::frontend
