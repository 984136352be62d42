// A capsule collider: a cylinder with hemispherical ends along one local axis.
#pragma once
#include "platform/physics/collider.h"

namespace aranea::physics {

enum class Axis { x, y, z };

class CapsuleCollider : public core::ComponentOf<CapsuleCollider, Collider> {
public:
    CapsuleCollider() = default;
    CapsuleCollider(const glm::vec3& centre, float radius, float height, bool trigger = false);

    ShapeKind kind() const override { return ShapeKind::capsule; }
    // Radius in metres, > 0.
    float radius() const { return radius_; }
    void set_radius(float r);
    // Full height tip to tip in metres; never below twice the radius.
    float height() const { return height_; }
    void set_height(float h);
    // Local axis of the capsule, y by default.
    Axis axis() const { return axis_; }
    void set_axis(Axis a);

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    Axis axis_ = Axis::y;
};

}  // namespace aranea::physics
