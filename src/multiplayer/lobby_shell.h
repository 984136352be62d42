// The multiplayer scene's waiting room until online rooms open: says so and leads back.
#pragma once
#include "platform/core/component.h"

namespace aranea::multiplayer {

class LobbyShell : public core::ComponentOf<LobbyShell> {
public:
    // Back to the menu through the loader (the back key does the same).
    void volver();
    void start() override;
    void update() override;
private:
    bool leaving_ = false;
};

}  // namespace aranea::multiplayer
