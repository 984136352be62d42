/*
 * Keeps the radius of a sphere collider positive and reports each real change through
 * shape_changed().
 */
#include "platform/physics/sphere_collider.h"

#include "platform/core/log.h"

namespace aranea::physics {

SphereCollider::SphereCollider(const glm::vec3& centre, float radius, bool trigger) {
    set_centre(centre);
    set_radius(radius);
    set_trigger(trigger);
}

void SphereCollider::set_radius(float r) {
    if (!(r > 0.0f)) {
        core::log_warning("SphereCollider", "radius must be positive; using 0.001");
        r = 0.001f;
    }
    // An equal radius returns early, sparing a needless shape change.
    if (r == radius_) return;
    radius_ = r;
    shape_changed();
}

}  // namespace aranea::physics
