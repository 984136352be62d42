/*
 * Ties a collider to the physics world: enabling registers it if a world exists, while disabling
 * or destroying removes it. Setters only bump a version and mark the backend entry dirty, leaving
 * the rebuild for later. They also work while unregistered.
 */
#include "platform/physics/collider.h"

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/backend.h"
#include "platform/physics/physics_world.h"

namespace aranea::physics {

// The world, entry and version keep their defaults, so a copy never shares the source's backend
// entry.
Collider::Collider(const Collider& o)
    : core::Component(o), trigger_(o.trigger_), centre_(o.centre_) {}

Collider::~Collider() {
    if (world_) world_->remove_collider(*this, false);
}

void Collider::set_trigger(bool on) {
    if (on == trigger_) return;
    trigger_ = on;
    shape_changed();
    if (world_) world_->impl().mark_object_dirty(&object());
}

void Collider::set_centre(const glm::vec3& c) {
    if (c == centre_) return;
    centre_ = c;
    shape_changed();
}

int Collider::layer() const { return object().layer(); }

void Collider::shape_changed() {
    // Rises even while unregistered; move_controller compares it with built_version to spot a
    // stale shape.
    ++shape_version_;
    if (entry_ && world_) {
        entry_->dirty = true;
        world_->impl().any_dirty = true;
    }
}

bool Collider::bounds(glm::vec3& min, glm::vec3& max) const {
    if (!entry_ || !entry_->cobj) return false;
    btVector3 a, b;
    const btCollisionObject* co = entry_->cobj.get();
    // Reads the shape the backend holds now, so changes still awaiting a rebuild do not show.
    co->getCollisionShape()->getAabb(co->getWorldTransform(), a, b);
    min = detail::gl(a);
    max = detail::gl(b);
    return true;
}

void Collider::on_enable() {
    if (PhysicsWorld* w = PhysicsWorld::of(world())) w->add_collider(*this);
}

void Collider::on_disable() {
    if (world_) world_->remove_collider(*this, true);
}

void Collider::on_destroy() {
    if (world_) world_->remove_collider(*this, false);
}

}  // namespace aranea::physics
