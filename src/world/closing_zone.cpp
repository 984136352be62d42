/*
 * Closes a door once per arming, when an accepted soldier enters the zone.
 */
#include "world/closing_zone.h"

#include "world/director_link.h"
#include "world/padlock_door.h"

namespace aranea::world {

bool ClosingZone::accepts(const core::Object& body) const { return is_any_soldier(body); }
bool Controlpuerta22::accepts(const core::Object& body) const { return is_own_soldier(body); }

PadlockDoor* ClosingZone::cerrar() const { return puerta ? puerta->get<PadlockDoor>() : nullptr; }

void ClosingZone::on_trigger_enter(core::Object& other) {
    if (sw || !accepts(other)) return;
    // Disarms even if no door is found; activar, called when the door is touched, arms it again.
    sw = true;
    if (PadlockDoor* d = cerrar()) d->cerrarPuerta();
}

}  // namespace aranea::world
