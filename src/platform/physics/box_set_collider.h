// A collider made of several axis-aligned boxes that acts as one: one shape on its object, so a
// mover going from one box into the next stays inside it and hears no crossing (a trigger volume
// of any outline built from boxes).
#pragma once
#include <vector>

#include "platform/physics/collider.h"

namespace aranea::physics {

class BoxSetCollider : public core::ComponentOf<BoxSetCollider, Collider> {
public:
    struct Box {
        glm::vec3 centre{0.0f};  // object-local, metres before the object's scale
        glm::vec3 size{1.0f};    // full edge lengths, > 0
    };

    BoxSetCollider() = default;
    explicit BoxSetCollider(bool trigger) { set_trigger(trigger); }

    ShapeKind kind() const override { return ShapeKind::boxes; }
    // Adds a box; a size not above 0 on an axis is taken as 0.001 there.
    void add_box(const glm::vec3& centre, const glm::vec3& size);
    const std::vector<Box>& boxes() const { return boxes_; }

private:
    std::vector<Box> boxes_;
};

}  // namespace aranea::physics
