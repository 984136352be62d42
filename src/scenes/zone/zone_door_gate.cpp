/*
 * Measures at each late update where the leaf stands relative to the door, and tells the
 * navigation system when the doorway opens or shuts.
 */
#include "scenes/zone/zone_door_gate.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/nav/nav_system.h"

namespace aranea::zone {

bool ZoneDoorGate::leaf_clear() const {
    core::Object* l = leaf.get();
    if (!l) return true;
    const core::Transform& door = transform();
    const glm::vec3 at = door.inverse_transform_point(l->transform().position());
    if (std::abs(at.x) >= DoorGateTunables::open_share * width) return true;
    const glm::quat rel = glm::inverse(door.rotation()) * l->transform().rotation();
    // abs, since a quaternion and its negative are the same turn; min keeps rounding above 1 from
    // giving NaN.
    const float turn = 2.0f * std::acos(std::min(1.0f, std::abs(rel.w)));
    return glm::degrees(turn) > DoorGateTunables::open_turn;
}

void ZoneDoorGate::report(bool shut) {
    if (reported_ && shut == shut_) return;
    if (auto* nav = world().system<nav::NavSystem>()) {
        nav->set_gate(gate_min, gate_max, !shut);
        // Stays false without a navigation system, so the next update tries again.
        reported_ = true;
    }
    shut_ = shut;
}

void ZoneDoorGate::start() { report(!leaf_clear()); }

void ZoneDoorGate::late_update() { report(!leaf_clear()); }

}  // namespace aranea::zone
