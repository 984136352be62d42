// Base of every collider component: a shape on its object, solid or a trigger, on the
// object's layer, registered with the world's PhysicsWorld while enabled and active. Without
// a RigidBody it is static and follows its object's transform (doors on hinges). Trigger
// crossings are reported when one of the two has a RigidBody or is a CharacterController;
// two static colliders never report each other.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace aranea::physics {

class PhysicsWorld;
class CharacterController;
namespace detail { struct Entry; }

enum class ShapeKind { box, sphere, capsule, mesh, boxes };

class Collider : public core::Component {
public:
    Collider() = default;
    // Copies settings only; the copy registers on its own when enabled.
    Collider(const Collider& o);
    ~Collider() override;

    virtual ShapeKind kind() const = 0;

    // A trigger is not solid: rays skip it unless asked, bodies pass through, and
    // crossings are reported through on_trigger_enter / on_trigger_exit.
    bool is_trigger() const { return trigger_; }
    void set_trigger(bool on);
    // Shape centre in the object's local space (metres, scaled with the object).
    glm::vec3 centre() const { return centre_; }
    void set_centre(const glm::vec3& c);
    // The object's layer, 0..31.
    int layer() const;
    // World-space bounds of the shape as last given to the physics (metres).
    bool bounds(glm::vec3& min, glm::vec3& max) const;
    // Registered with a PhysicsWorld right now (enabled, active, live).
    bool registered() const { return entry_ != nullptr; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

protected:
    // A setting that changes the shape: rebuilt at the next synchronisation.
    void shape_changed();

private:
    friend class PhysicsWorld;
    friend class CharacterController;
    friend struct detail::Entry;
    bool trigger_ = false;
    glm::vec3 centre_{0.0f};
    PhysicsWorld* world_ = nullptr;
    detail::Entry* entry_ = nullptr;
    uint32_t shape_version_ = 1;
};

}  // namespace aranea::physics
