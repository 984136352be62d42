/*
 * Keeps a box's edge lengths above zero and flags the shape for rebuilding only when they really
 * change.
 */
#include "platform/physics/box_collider.h"

#include "platform/core/log.h"

namespace aranea::physics {

BoxCollider::BoxCollider(const glm::vec3& centre, const glm::vec3& size, bool trigger) {
    set_centre(centre);
    set_size(size);
    set_trigger(trigger);
}

void BoxCollider::set_size(const glm::vec3& s) {
    glm::vec3 v = s;
    // The negated test catches NaN too: (2, NaN, 0) becomes (2, 0.001, 0.001).
    for (int i = 0; i < 3; ++i)
        if (!(v[i] > 0.0f)) {
            core::log_warning("BoxCollider", "size must be positive; using 0.001 on that axis");
            v[i] = 0.001f;
        }
    if (v == size_) return;
    size_ = v;
    shape_changed();
}

}  // namespace aranea::physics
