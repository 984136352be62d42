// A sphere collider around the collider's centre.
#pragma once
#include "platform/physics/collider.h"

namespace aranea::physics {

class SphereCollider : public core::ComponentOf<SphereCollider, Collider> {
public:
    SphereCollider() = default;
    SphereCollider(const glm::vec3& centre, float radius, bool trigger = false);

    ShapeKind kind() const override { return ShapeKind::sphere; }
    // Metres before the object's scale (the largest axis of the scale applies); > 0.
    float radius() const { return radius_; }
    void set_radius(float r);

private:
    float radius_ = 0.5f;
};

}  // namespace aranea::physics
