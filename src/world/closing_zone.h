// A padlocked door's closing zone: the first soldier to walk in after the door was touched
// closes it; then it waits until the door is touched again.
#pragma once
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::world {

class PadlockDoor;

class ClosingZone : public core::Component {
public:
    core::Ref<core::Object> puerta;  // the door this zone closes
    bool sw = false;                 // false: armed; true: disarmed until the door is touched

    // Arms the zone.
    void activar() { sw = false; }
    void on_trigger_enter(core::Object& other) override;
    // Soldier bodies this zone reacts to.
    virtual bool accepts(const core::Object& body) const;
    PadlockDoor* cerrar() const;
};

// Closing zone of Puerta11.
class Controlpuerta11 : public core::ComponentOf<Controlpuerta11, ClosingZone> {};
// Closing zone of Puerta22; only the own soldier counts.
class Controlpuerta22 : public core::ComponentOf<Controlpuerta22, ClosingZone> {
public:
    bool accepts(const core::Object& body) const override;
};

}  // namespace aranea::world
