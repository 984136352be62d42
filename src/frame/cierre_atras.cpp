#include "frame/cierre_atras.h"

#include "platform/core/world.h"

namespace aranea::frame {

bool CierreAtras::cerrar_arriba(core::World& world) {
    CierreAtras* top = nullptr;
    for (CierreAtras* c : world.find_components<CierreAtras>())
        if (c->enabled() && c->cerrar && c->object().active_in_hierarchy() && !c->object().is_destroy_pending()) top = c;
    if (!top) return false;
    // A copy: closing may destroy the panel and this component with it.
    auto close = top->cerrar;
    close();
    return true;
}

}  // namespace aranea::frame
