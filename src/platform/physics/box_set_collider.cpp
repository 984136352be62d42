/*
 * Gathers boxes into one collider, raising sizes that are not positive.
 */
#include "platform/physics/box_set_collider.h"

#include "platform/core/log.h"

namespace aranea::physics {

void BoxSetCollider::add_box(const glm::vec3& centre, const glm::vec3& size) {
    glm::vec3 v = size;
    for (int i = 0; i < 3; ++i)
        if (!(v[i] > 0.0f)) {
            core::log_warning("BoxSetCollider", "box size must be positive; using 0.001 on that axis");
            v[i] = 0.001f;
        }
    boxes_.push_back({centre, v});
    // No equality check here: a duplicate box is stored too and still counts as a change.
    shape_changed();
}

}  // namespace aranea::physics
