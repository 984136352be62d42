/*
 * Passes a body's settings, velocities and forces to its Bullet body while one exists, and keeps
 * them in fields while none does. Setters store the value first, so it outlives the Bullet body.
 * Mass and kinematic changes mark the object dirty in the physics world, while the other settings
 * are applied at once through settings_changed(). Enabling registers the component with the
 * world's PhysicsWorld; disabling, destroying and the destructor take it out again.
 */
#include "platform/physics/rigid_body.h"

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/backend.h"
#include "platform/physics/physics_world.h"

namespace aranea::physics {

namespace {
// Null when there is no entry, no collision object yet, or one that is not a rigid body, so
// callers test only the result.
btRigidBody* body_of(detail::Entry* e) {
    return e && e->cobj ? btRigidBody::upcast(e->cobj.get()) : nullptr;
}
}  // namespace

// world_ and entry_ stay null in the copy: it must be registered itself and never shares the
// source's body.
RigidBody::RigidBody(const RigidBody& o)
    : core::ComponentOf<RigidBody>(o),
      mass_(o.mass_), kinematic_(o.kinematic_), use_gravity_(o.use_gravity_),
      linear_damping_(o.linear_damping_), angular_damping_(o.angular_damping_),
      freeze_rotation_(o.freeze_rotation_), restitution_(o.restitution_), friction_(o.friction_),
      velocity_(o.velocity_), angular_velocity_(o.angular_velocity_) {}

RigidBody::~RigidBody() {
    if (world_) world_->remove_body(*this);
}

void RigidBody::settings_changed() {
    if (entry_ && world_) world_->impl().apply_body_settings(*entry_, world_->gravity());
}

void RigidBody::set_mass(float kg) {
    // Written as a negated test so that NaN is caught along with zero and negative masses.
    if (!(kg > 0.0f)) kg = 0.001f;
    if (kg == mass_) return;
    mass_ = kg;
    if (world_) world_->impl().mark_object_dirty(&object());
}

void RigidBody::set_kinematic(bool on) {
    if (on == kinematic_) return;
    kinematic_ = on;
    if (world_) world_->impl().mark_object_dirty(&object());
}

void RigidBody::set_use_gravity(bool on) { use_gravity_ = on; settings_changed(); }
void RigidBody::set_linear_damping(float d) { linear_damping_ = d < 0 ? 0 : d; settings_changed(); }
void RigidBody::set_angular_damping(float d) { angular_damping_ = d < 0 ? 0 : d; settings_changed(); }
void RigidBody::set_freeze_rotation(bool on) { freeze_rotation_ = on; settings_changed(); }
void RigidBody::set_restitution(float r) { restitution_ = r < 0 ? 0 : (r > 1 ? 1 : r); settings_changed(); }
void RigidBody::set_friction(float f) { friction_ = f < 0 ? 0 : f; settings_changed(); }

glm::vec3 RigidBody::velocity() const {
    if (entry_ && entry_->mode == detail::Mode::kinematic) return entry_->kinematic_velocity;
    if (btRigidBody* b = body_of(entry_)) return detail::gl(b->getLinearVelocity());
    return velocity_;
}

void RigidBody::set_velocity(const glm::vec3& v) {
    velocity_ = v;
    // A kinematic body keeps the value in the field only, since its motion comes from its
    // transform.
    if (btRigidBody* b = body_of(entry_); b && !kinematic_) {
        b->setLinearVelocity(detail::bt(v));
        b->activate(true);
    }
}

glm::vec3 RigidBody::angular_velocity() const {
    if (btRigidBody* b = body_of(entry_)) return detail::gl(b->getAngularVelocity());
    return angular_velocity_;
}

void RigidBody::set_angular_velocity(const glm::vec3& w) {
    angular_velocity_ = w;
    if (btRigidBody* b = body_of(entry_); b && !kinematic_) {
        b->setAngularVelocity(detail::bt(w));
        b->activate(true);
    }
}

void RigidBody::add_force(const glm::vec3& f, ForceMode mode) {
    if (kinematic_) return;
    btRigidBody* b = body_of(entry_);
    // Without a body, forces add up in pending_force_ and the two instant modes change velocity_
    // directly: an impulse of 10 on 2 kg adds 5 m/s.
    switch (mode) {
        case ForceMode::force:
            if (b) b->applyCentralForce(detail::bt(f));
            else pending_force_ += f;
            break;
        case ForceMode::acceleration:
            if (b) b->applyCentralForce(detail::bt(f * mass_));
            else pending_force_ += f * mass_;
            break;
        case ForceMode::impulse:
            if (b) b->applyCentralImpulse(detail::bt(f));
            else velocity_ += f / mass_;
            break;
        case ForceMode::velocity_change:
            if (b) b->setLinearVelocity(b->getLinearVelocity() + detail::bt(f));
            else velocity_ += f;
            break;
    }
    // A sleeping body would not be moved by what was just applied.
    if (b) b->activate(true);
}

bool RigidBody::is_sleeping() const {
    btRigidBody* b = body_of(entry_);
    return b && !kinematic_ && !b->isActive();
}

void RigidBody::wake_up() {
    if (btRigidBody* b = body_of(entry_)) b->activate(true);
}

void RigidBody::on_enable() {
    if (PhysicsWorld* w = PhysicsWorld::of(world())) w->add_body(*this);
}

void RigidBody::on_disable() {
    if (world_) world_->remove_body(*this);
}

void RigidBody::on_destroy() {
    if (world_) world_->remove_body(*this);
}

}  // namespace aranea::physics
