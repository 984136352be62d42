/*
 * Holds a capsule's dimensions and axis, passing on only real changes so that setting the same
 * value again causes no rebuild.
 */
#include "platform/physics/capsule_collider.h"

#include <algorithm>

#include "platform/core/log.h"

namespace aranea::physics {

CapsuleCollider::CapsuleCollider(const glm::vec3& centre, float radius, float height, bool trigger) {
    set_centre(centre);
    set_radius(radius);
    set_height(height);
    set_trigger(trigger);
}

void CapsuleCollider::set_radius(float r) {
    if (!(r > 0.0f)) {
        core::log_warning("CapsuleCollider", "radius must be positive; using 0.001");
        r = 0.001f;
    }
    if (r == radius_) return;
    radius_ = r;
    shape_changed();
}

void CapsuleCollider::set_height(float h) {
    // Turns NaN into 0 as well as negatives; a stored NaN would never equal itself and so flag a
    // change on each call.
    if (!(h >= 0.0f)) h = 0.0f;
    if (h == height_) return;
    height_ = h;
    shape_changed();
}

void CapsuleCollider::set_axis(Axis a) {
    if (a == axis_) return;
    axis_ = a;
    shape_changed();
}

}  // namespace aranea::physics
