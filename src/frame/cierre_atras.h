// A panel the back key closes: while its object is shown, the back key runs its closing
// operation instead of whatever the scene does with the key (leave question, quitting).
#pragma once
#include <functional>

#include "platform/core/component.h"

namespace aranea::core { class World; }

namespace aranea::frame {

class CierreAtras : public core::ComponentOf<CierreAtras> {
public:
    std::function<void()> cerrar;  // closes the panel (its own exit, as its close button does)

    // Closes the shown panel made last (it draws over the others); false when none is shown.
    static bool cerrar_arriba(core::World& world);
};

}  // namespace aranea::frame
