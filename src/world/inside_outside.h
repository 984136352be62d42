// Single-player inside and outside volumes: entering one tells the director the soldier's side.
#pragma once
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::world {

// Side codes: 1 outside, 2 inside, 0 not yet known.
inline constexpr int side_outside = 1;
inline constexpr int side_inside = 2;

// Covers a building's interior: the own soldier entering reports 2.
class Activos_dentro1 : public core::ComponentOf<Activos_dentro1> {
public:
    core::Ref<core::Object> NuevaArana;  // carries the director
    void on_trigger_enter(core::Object& other) override;
};

// Covers the open ground: the own soldier entering reports 1.
class Activos_fuera1 : public core::ComponentOf<Activos_fuera1> {
public:
    core::Ref<core::Object> NuevaArana;
    void on_trigger_enter(core::Object& other) override;
};

}  // namespace aranea::world
