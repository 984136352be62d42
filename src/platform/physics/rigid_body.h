// A rigid body: makes its object's first solid collider simulated (dynamic) or
// transform-driven (kinematic). A dynamic body drives its object's transform after each step;
// moving its object by hand moves the body there (keeping its velocity). Contacts
// (on_collision) involve at least one dynamic body: a kinematic body moved into a wall reports
// nothing. Any body makes its object a moving party for trigger volumes. A fast dynamic body
// whose collider is centred on its object is swept each step (no passing through thin walls).
#pragma once
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace aranea::physics {

class PhysicsWorld;
namespace detail { struct Entry; }

enum class ForceMode {
    force,            // N, applied over the next step
    acceleration,     // m/s², applied over the next step, mass ignored
    impulse,          // N·s, at once
    velocity_change,  // m/s, at once, mass ignored
};

class RigidBody : public core::ComponentOf<RigidBody> {
public:
    RigidBody() = default;
    RigidBody(const RigidBody& o);
    ~RigidBody() override;

    // kg, > 0. Only dynamic bodies use it.
    float mass() const { return mass_; }
    void set_mass(float kg);
    // A kinematic body follows its object's transform and pushes dynamic bodies; it feels
    // no forces and no gravity.
    bool is_kinematic() const { return kinematic_; }
    void set_kinematic(bool on);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on);
    // Damping per second (0 none).
    float linear_damping() const { return linear_damping_; }
    void set_linear_damping(float d);
    float angular_damping() const { return angular_damping_; }
    void set_angular_damping(float d);
    // Keeps the body upright (no rotation from contacts).
    bool freeze_rotation() const { return freeze_rotation_; }
    void set_freeze_rotation(bool on);
    // Bounciness 0..1 and friction >= 0 of the body's surface.
    float restitution() const { return restitution_; }
    void set_restitution(float r);
    float friction() const { return friction_; }
    void set_friction(float f);

    // World-space linear velocity, m/s (a kinematic body: how fast its object moved last step).
    glm::vec3 velocity() const;
    void set_velocity(const glm::vec3& v);
    // World-space angular velocity, rad/s.
    glm::vec3 angular_velocity() const;
    void set_angular_velocity(const glm::vec3& w);
    // Force at the centre of mass (see ForceMode for units); ignored by kinematic bodies.
    void add_force(const glm::vec3& f, ForceMode mode = ForceMode::force);
    void add_impulse(const glm::vec3& impulse) { add_force(impulse, ForceMode::impulse); }
    // Resting bodies sleep; a force, velocity or teleport wakes them.
    bool is_sleeping() const;
    void wake_up();
    // Simulated right now (enabled, active, with a solid collider on its object).
    bool simulated() const { return entry_ != nullptr; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class PhysicsWorld;
    friend struct detail::Entry;
    void settings_changed();
    float mass_ = 1.0f;
    bool kinematic_ = false;
    bool use_gravity_ = true;
    float linear_damping_ = 0.0f;
    float angular_damping_ = 0.05f;
    bool freeze_rotation_ = false;
    float restitution_ = 0.0f;
    float friction_ = 0.5f;
    // Held until the body exists, and kept while it does not.
    glm::vec3 velocity_{0.0f};
    glm::vec3 angular_velocity_{0.0f};
    glm::vec3 pending_force_{0.0f};
    glm::vec3 pending_impulse_{0.0f};
    PhysicsWorld* world_ = nullptr;
    detail::Entry* entry_ = nullptr;
};

}  // namespace aranea::physics
