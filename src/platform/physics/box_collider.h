// A box collider: an oriented box of the given size around the collider's centre.
#pragma once
#include "platform/physics/collider.h"

namespace aranea::physics {

class BoxCollider : public core::ComponentOf<BoxCollider, Collider> {
public:
    BoxCollider() = default;
    BoxCollider(const glm::vec3& centre, const glm::vec3& size, bool trigger = false);

    ShapeKind kind() const override { return ShapeKind::box; }
    // Full edge lengths in the object's local axes (metres, before the object's scale); > 0.
    glm::vec3 size() const { return size_; }
    void set_size(const glm::vec3& s);

private:
    glm::vec3 size_{1.0f};
};

}  // namespace aranea::physics
