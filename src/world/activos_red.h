// The multiplayer inside and outside volumes: a building's interior reports the own soldier's
// side on entry and exit; the open ground switches this device's storm on and off.
#pragma once
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::world {

// Covers a building's interior: the own soldier entering is inside (2), leaving is outside (1).
class Activos_dentro : public core::ComponentOf<Activos_dentro> {
public:
    core::Ref<core::Object> NuevaArana;  // carries the director
    void on_trigger_enter(core::Object& other) override;
    void on_trigger_exit(core::Object& other) override;
};

// Covers the open ground: the own soldier on it sees the storm, off it does not.
class DentroFuera : public core::ComponentOf<DentroFuera> {
public:
    core::Ref<core::Object> NuevaArana;
    void on_trigger_enter(core::Object& other) override;
    void on_trigger_exit(core::Object& other) override;
};

}  // namespace aranea::world
