#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/backend.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"

namespace aranea::physics {

using detail::Entry;
using detail::Mode;

namespace detail {

namespace {
// True when both are the same object or one is an ancestor of the other, found by walking up from
// each side in turn. Two siblings under one parent do not count as related.
bool related(const core::Object* a, const core::Object* b) {
    for (const core::Object* o = a; o; o = o->parent())
        if (o == b) return true;
    for (const core::Object* o = b; o; o = o->parent())
        if (o == a) return true;
    return false;
}
}  // namespace

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    // Triggers carry CF_NO_CONTACT_RESPONSE, so they get no manifolds here; fixed_step() tests
    // their touches itself with contactPairTest().
    if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
    // A body never collides with colliders of its own object tree (a spider and its parts).
    const Entry* ea = entry_of(a);
    const Entry* eb = entry_of(b);
    if (ea && eb && related(ea->object, eb->object)) return false;
    return btCollisionDispatcher::needsCollision(a, b);
}

bool PairSet::contains(const PairKey& k) const {
    if (!sorted_) return std::any_of(items_.begin(), items_.end(), [&](const PairRecord& r) { return r.key == k; });
    auto it = std::lower_bound(items_.begin(), items_.end(), k,
                               [](const PairRecord& r, const PairKey& key) { return r.key < key; });
    return it != items_.end() && it->key == k;
}

void PairSet::settle() {
    std::sort(items_.begin(), items_.end(), [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
    items_.erase(std::unique(items_.begin(), items_.end(), [](const PairRecord& x, const PairRecord& y) { return x.key == y.key; }),
                 items_.end());
    sorted_ = true;
}

// Compares the recorded local transforms from the object up to its root, which avoids working out
// world transforms for things that stand still. A new parent shows as a different pointer, a
// longer chain runs past the record, and a shorter one fails the final length test.
bool Entry::chain_unchanged() const {
    size_t i = 0;
    for (const core::Transform* t = &object->transform(); t; t = t->parent(), ++i) {
        if (i >= chain.size()) return false;
        const Link& l = chain[i];
        if (l.t != t || l.p != t->local_position() || l.r != t->local_rotation() || l.s != t->local_scale())
            return false;
    }
    return i == chain.size();
}

void Entry::record_chain() {
    chain.clear();
    for (const core::Transform* t = &object->transform(); t; t = t->parent())
        chain.push_back({t, t->local_position(), t->local_rotation(), t->local_scale()});
}

}  // namespace detail

namespace {

constexpr float contact_slop = 1e-3f;  // m, a manifold point this close counts as touching

// Filters on the collider's own settings, not on broadphase groups, so a layer change
// applies at once.
bool accepts(const Entry* e, LayerMask mask, bool triggers) {
    // Mode none covers entries whose backend is not built, such as a mesh without valid triangles,
    // so queries pass over them.
    if (!e || !e->collider || e->mode == Mode::none) return false;
    if (!triggers && e->mode == Mode::trigger) return false;
    return mask_has(mask, e->object->layer());
}

Entry* entry_of_proxy(const btBroadphaseProxy* p) {
    return detail::entry_of(static_cast<const btCollisionObject*>(p->m_clientObject));
}

struct RayClosest : btCollisionWorld::ClosestRayResultCallback {
    LayerMask mask;
    bool triggers;
    RayClosest(const btVector3& a, const btVector3& b, LayerMask m, bool t)
        : ClosestRayResultCallback(a, b), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* p) const override { return accepts(entry_of_proxy(p), mask, triggers); }
};

struct RayAll : btCollisionWorld::AllHitsRayResultCallback {
    LayerMask mask;
    bool triggers;
    RayAll(const btVector3& a, const btVector3& b, LayerMask m, bool t)
        : AllHitsRayResultCallback(a, b), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* p) const override { return accepts(entry_of_proxy(p), mask, triggers); }
};

// Collects the entries that touch a probe object. Bullet reports contact points, so one collider
// can come up several times, and the search through found keeps it to one place in the result.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe;
    LayerMask mask;
    bool triggers;
    std::vector<Entry*> found;
    OverlapCallback(const btCollisionObject* p, LayerMask m, bool t) : probe(p), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* p) const override { return accepts(entry_of_proxy(p), mask, triggers); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet may also report points where the shapes are near but still apart; a positive
        // distance above this tolerance is a gap, not an overlap.
        if (cp.getDistance() > 1e-4f) return 0;
        const btCollisionObject* other =
            w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
        Entry* e = detail::entry_of(other);
        if (e && std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
        return 0;
    }
};

// Hears the points a kept algorithm finds and only notes a touch: nothing is stored.
struct TouchResult : btManifoldResult {
    bool touching = false;
    TouchResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        if (depth <= 1e-4f) touching = true;
    }
};

glm::vec3 abs3(const glm::vec3& v) { return glm::vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// Active components of a live, active object. An object marked for destruction this frame
// still hears the step's events, but not the exits its own removal causes.
std::vector<std::shared_ptr<core::Component>> listeners(const std::shared_ptr<core::Object>& o, bool dying_too) {
    // Returns a copy holding shared pointers, so a callback may add or remove components without
    // upsetting the loop that delivers events.
    std::vector<std::shared_ptr<core::Component>> out;
    if (!o || (!dying_too && o->is_destroy_pending()) || !o->is_live() || !o->active_in_hierarchy()) return out;
    for (auto& c : o->components())
        if (c->is_active_and_enabled()) out.push_back(c);
    return out;
}

void deliver_trigger(const std::shared_ptr<core::Object>& to, const std::shared_ptr<core::Object>& other,
                     bool enter, bool dying_too) {
    if (!to || !other) return;
    for (auto& c : listeners(to, dying_too)) {
        // Checked again because an earlier callback in this same loop may have disabled the
        // component.
        if (!c->is_active_and_enabled()) continue;
        if (enter) c->on_trigger_enter(*other);
        else c->on_trigger_exit(*other);
    }
}

void deliver_contact(const std::shared_ptr<core::Object>& to, const core::Contact& contact) {
    if (!to || !contact.other) return;
    for (auto& c : listeners(to, true))
        if (c->is_active_and_enabled()) c->on_collision(contact);
}

}  // namespace

// ---- Impl ------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    // Without this callback Bullet would not fill the ghosts' overlap lists, which fixed_step()
    // reads to find trigger candidates.
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_callback);
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    // Static things get their bounds refreshed when they move, not every step.
    world->setForceUpdateAllAabbs(false);
    world->setGravity(detail::bt(gravity));
}

PhysicsWorld::Impl::~Impl() {
    for (auto& [k, p] : probes) free_probe(p);
    probes.clear();
    for (auto& e : entries) {
        remove_from_world(*e);
        if (e->collider) {
            e->collider->entry_ = nullptr;
            e->collider->world_ = nullptr;
        }
        if (e->body) e->body->entry_ = nullptr;
    }
    for (auto& [o, b] : bodies) b->world_ = nullptr;
    entries.clear();
    world.reset();
}

Entry* PhysicsWorld::Impl::find(const Collider* c) const {
    for (auto& e : entries)
        if (e->collider == c) return e.get();
    return nullptr;
}

// Marks the object's entries together, because which collider serves as the body's shape depends
// on its siblings: adding or removing one can change the mode of another. any_dirty lets prepare()
// return early when nothing is marked.
void PhysicsWorld::Impl::mark_object_dirty(core::Object* o) {
    for (auto& e : entries)
        if (e->object == o) {
            e->dirty = true;
            any_dirty = true;
        }
}

void PhysicsWorld::Impl::remove_from_world(Entry& e) {
    // The in_world flag makes a second call harmless, which matters because both ~Impl() and
    // destroy_backend() come through here.
    if (!e.in_world || !e.cobj) return;
    if (btRigidBody* b = btRigidBody::upcast(e.cobj.get())) world->removeRigidBody(b);
    else world->removeCollisionObject(e.cobj.get());
    e.in_world = false;
}

void PhysicsWorld::Impl::destroy_backend(Entry& e) {
    drop_probes(e.id);
    remove_from_world(e);
    if (e.body) {
        if (btRigidBody* b = btRigidBody::upcast(e.cobj.get()); b && e.mode == Mode::dynamic) {
            e.body->velocity_ = detail::gl(b->getLinearVelocity());
            e.body->angular_velocity_ = detail::gl(b->getAngularVelocity());
        }
        if (e.body->entry_ == &e) e.body->entry_ = nullptr;
        e.body = nullptr;
    }
    e.cobj.reset();
    e.compound.reset();
    e.shape.reset();
    e.parts.clear();
    e.used_shape = nullptr;
    e.mesh.reset();
    e.mode = Mode::none;
}

// Picks the first solid collider in registration order as the body's shape. Controllers and
// triggers are passed over, and so are meshes unless the body is kinematic. With a trigger sphere,
// a mesh and a box registered in that order, a dynamic body gets the box and a kinematic one the
// mesh.
Collider* PhysicsWorld::Impl::chosen_collider(const RigidBody& rb) const {
    for (auto& e : entries) {
        if (e->object != &rb.object() || e->controller || !e->collider || e->collider->is_trigger()) continue;
        if (!rb.is_kinematic() && e->collider->kind() == ShapeKind::mesh) continue;
        return e->collider;
    }
    return nullptr;
}

// The order of the tests is the precedence: a controller stays one whatever else it is, and a
// trigger never becomes a body's shape. A solid collider that chosen_collider() passed over ends
// as fixed, though pose() still moves it with its object. *rb is set just for the body modes.
Mode PhysicsWorld::Impl::wanted_mode(const Entry& e, RigidBody** rb) const {
    *rb = nullptr;
    if (e.controller) return Mode::controller;
    if (e.collider->is_trigger()) return Mode::trigger;
    auto it = bodies.find(e.object);
    if (it != bodies.end() && chosen_collider(*it->second) == e.collider) {
        *rb = it->second;
        return it->second->is_kinematic() ? Mode::kinematic : Mode::dynamic;
    }
    return Mode::fixed;
}

std::shared_ptr<detail::MeshShape> PhysicsWorld::Impl::mesh_shape(const std::shared_ptr<const MeshData>& data) {
    if (!data) return nullptr;
    // The cache is keyed by address and holds weak pointers, so the last entry using a shape frees
    // it. A live shape keeps its MeshData alive through m->data, so its address cannot be reused
    // meanwhile; an expired slot fails lock() and is overwritten below.
    auto it = mesh_cache.find(data.get());
    if (it != mesh_cache.end())
        if (auto m = it->second.lock()) return m;
    auto m = std::make_shared<detail::MeshShape>();
    m->data = data;
    const size_t nv = data->vertices.size();
    for (size_t t = 0; t + 2 < data->indices.size(); t += 3) {
        uint32_t a = data->indices[t], b = data->indices[t + 1], c = data->indices[t + 2];
        // Shared MeshData reaches this point without passing the filter in set_mesh(), so the
        // range is tested here before Bullet reads vertices through these indices.
        if (a >= nv || b >= nv || c >= nv) continue;
        m->indices.insert(m->indices.end(), {int(a), int(b), int(c)});
    }
    if (m->indices.empty() || nv == 0) {
        core::log_warning("PhysicsWorld", "mesh collider without valid triangles is ignored");
        return nullptr;
    }
    m->vertices.reserve(nv * 3);
    for (const glm::vec3& v : data->vertices) m->vertices.insert(m->vertices.end(), {v.x, v.y, v.z});
    // Bullet's array refers to these buffers and does not copy them. They therefore live in the
    // same MeshShape and must not grow after this point. The strides are in bytes: three ints a
    // triangle, three scalars a vertex.
    m->array = std::make_unique<btTriangleIndexVertexArray>(int(m->indices.size() / 3), m->indices.data(),
                                                            int(3 * sizeof(int)), int(nv), m->vertices.data(),
                                                            int(3 * sizeof(btScalar)));
    m->shape = std::make_unique<btBvhTriangleMeshShape>(m->array.get(), true, true);
    mesh_cache[data.get()] = m;
    return m;
}

// Builds the backend anew from the current collider, body and scale. The steps depend on each
// other: choose the mode, drop the old backend, make the shape, make the object, pose it, add it
// to the world, then apply the body's settings and velocities.
void PhysicsWorld::Impl::rebuild(Entry& e) {
    RigidBody* rb = nullptr;
    const Mode mode = wanted_mode(e, &rb);
    destroy_backend(e);
    // Cleared before the shape is made, so a mesh that is turned away below is not tried again,
    // with its warning, on each sync until something changes.
    e.dirty = false;
    e.built_version = e.collider->shape_version_;

    core::Transform& t = e.object->transform();
    // Sizes use the absolute scale, since a mirrored object would otherwise give negative extents.
    const glm::vec3 scale = abs3(t.lossy_scale());
    e.built_scale = scale;

    // The collider's shape at the object's scale.
    Collider& c = *e.collider;
    switch (c.kind()) {
        case ShapeKind::box: {
            glm::vec3 half = static_cast<BoxCollider&>(c).size() * scale * 0.5f;
            half = glm::max(half, glm::vec3(1e-4f));
            auto s = std::make_unique<btBoxShape>(detail::bt(half));
            // Keeps small boxes box-shaped: the margin is taken inside the extents.
            float smallest = std::min(half.x, std::min(half.y, half.z));
            // A cube 0.05 across has half extents of 0.025 and gets a margin of 0.0125; from half
            // extents of 0.08 up the margin stays at 0.04.
            s->setMargin(std::min(btScalar(0.04), btScalar(smallest * 0.5f)));
            e.shape = std::move(s);
            break;
        }
        case ShapeKind::sphere: {
            // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 3,
            // 2) becomes 1.5.
            float r = static_cast<SphereCollider&>(c).radius() * std::max(scale.x, std::max(scale.y, scale.z));
            e.shape = std::make_unique<btSphereShape>(std::max(r, 1e-4f));
            break;
        }
        case ShapeKind::capsule: {
            float r, h;
            Axis axis = Axis::y;
            // A controller keeps its sizes in CharacterController, so the cast to CapsuleCollider
            // below must not be reached for it. Its axis stays y.
            if (e.controller) {
                r = e.controller->radius() * std::max(scale.x, scale.z);
                h = e.controller->height() * scale.y;
            } else {
                auto& cc = static_cast<CapsuleCollider&>(c);
                axis = cc.axis();
                float along = axis == Axis::x ? scale.x : axis == Axis::y ? scale.y : scale.z;
                float across = axis == Axis::x ? std::max(scale.y, scale.z)
                             : axis == Axis::y ? std::max(scale.x, scale.z)
                                               : std::max(scale.x, scale.y);
                r = cc.radius() * across;
                h = cc.height() * along;
            }
            r = std::max(r, 1e-4f);
            // Bullet wants the length of the cylinder without its caps, while h is the full
            // height: 1.8 high with radius 0.3 leaves 1.2. A height under twice the radius gives
            // 0, which is a sphere of radius r.
            float cyl = std::max(0.0f, h - 2.0f * r);
            if (axis == Axis::x) e.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == Axis::z) e.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else e.shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ShapeKind::boxes: {
            const auto& boxes = static_cast<BoxSetCollider&>(c).boxes();
            auto set = std::make_unique<btCompoundShape>(true, int(boxes.size()));
            for (const BoxSetCollider::Box& b : boxes) {
                glm::vec3 half = glm::max(b.size * scale * 0.5f, glm::vec3(1e-4f));
                auto part = std::make_unique<btBoxShape>(detail::bt(half));
                float smallest = std::min(half.x, std::min(half.y, half.z));
                part->setMargin(std::min(btScalar(0.04), btScalar(smallest * 0.5f)));
                // The compound does not own its children; e.parts does, so the boxes have to stay
                // there as long as the compound is in use.
                set->addChildShape(btTransform(btQuaternion::getIdentity(), detail::bt(b.centre * scale)), part.get());
                e.parts.push_back(std::move(part));
            }
            if (boxes.empty()) {
                // An empty set has nothing to touch; a tiny box far below keeps the entry valid.
                auto part = std::make_unique<btBoxShape>(btVector3(1e-4f, 1e-4f, 1e-4f));
                set->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, -1e6f, 0)), part.get());
                e.parts.push_back(std::move(part));
            }
            e.shape = std::move(set);
            break;
        }
        case ShapeKind::mesh: {
            e.mesh = mesh_shape(static_cast<MeshCollider&>(c).mesh());
            if (!e.mesh) return;  // nothing to collide with; stays registered, mode none
            // The wrapper scales the shared mesh without building its tree again. At scale 1 no
            // wrapper is made and e.shape stays empty, which is why used_shape falls back to the
            // mesh's own shape.
            if (scale != glm::vec3(1.0f))
                e.shape = std::make_unique<btScaledBvhTriangleMeshShape>(e.mesh->shape.get(), detail::bt(scale));
            break;
        }
    }
    e.used_shape = e.shape ? e.shape.get() : e.mesh->shape.get();

    int group = detail::group_static;
    // Bullet pairs two objects when each one's mask holds the other's group. Fixed colliders and
    // still triggers therefore pair with movers and moving triggers but not among themselves,
    // which spares the broadphase the many pairs of scenery with scenery.
    int mask = detail::group_mover | detail::group_trigger_mover;
    const int all = detail::group_static | detail::group_mover | detail::group_trigger_static |
                    detail::group_trigger_mover;
    switch (mode) {
        case Mode::fixed: {
            e.cobj = std::make_unique<btCollisionObject>();
            e.cobj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            e.mover = false;
            break;
        }
        case Mode::trigger: {
            e.cobj = std::make_unique<btGhostObject>();
            e.cobj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // A trigger counts as moving when its object has a body. It then also pairs with
            // static things, so it can report walking into scenery.
            e.mover = bodies.count(e.object) != 0;
            group = e.mover ? detail::group_trigger_mover : detail::group_trigger_static;
            mask = e.mover ? all : (detail::group_mover | detail::group_trigger_mover);
            break;
        }
        case Mode::controller: {
            e.cobj = std::make_unique<btCollisionObject>();
            e.cobj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            e.cobj->setActivationState(DISABLE_DEACTIVATION);
            e.mover = true;
            group = detail::group_mover;
            mask = all;
            break;
        }
        case Mode::dynamic:
        case Mode::kinematic: {
            // The body's origin is the object's; an off-centre collider sits in a compound.
            // Centred shapes are used as they are, which keeps continuous collision (it needs
            // a convex shape) for the small fast bodies that need it.
            btCollisionShape* body_shape = e.used_shape;
            if (c.centre() != glm::vec3(0.0f)) {
                e.compound = std::make_unique<btCompoundShape>(false, 1);
                btTransform local(btQuaternion::getIdentity(), detail::bt(c.centre() * t.lossy_scale()));
                e.compound->addChildShape(local, e.used_shape);
                body_shape = e.compound.get();
            }
            const bool dynamic = mode == Mode::dynamic;
            btScalar mass = dynamic ? rb->mass() : 0;
            btVector3 inertia(0, 0, 0);
            // Reached with a shape that can carry mass, because chosen_collider() gives a dynamic
            // body no triangle mesh. A kinematic body keeps mass and inertia at zero.
            if (dynamic) body_shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body_shape, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            if (!dynamic) {
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                body->setActivationState(DISABLE_DEACTIVATION);
            }
            e.cobj = std::move(body);
            e.body = rb;
            rb->entry_ = &e;
            e.mover = true;
            group = detail::group_mover;
            mask = all;
            break;
        }
        case Mode::none:
            return;
    }
    // Must be set before pose(), which uses the mode to place the object.
    e.mode = mode;
    // The entry is held by unique_ptr, so this pointer stays valid when the entries vector grows.
    e.cobj->setUserPointer(&e);
    if (mode != Mode::dynamic && mode != Mode::kinematic) e.cobj->setCollisionShape(e.used_shape);

    // Forced, so that an unchanged transform still places the new object and pose() cannot call
    // rebuild() again. It runs before the object joins the world, which then starts with the right
    // bounds.
    pose(e, true);
    // Starts the kinematic velocity from here; otherwise the next step would count the distance
    // from an older position.
    e.step_pos = e.pos;
    if (btRigidBody* b = btRigidBody::upcast(e.cobj.get())) world->addRigidBody(b, group, mask);
    else world->addCollisionObject(e.cobj.get(), group, mask);
    e.in_world = true;
    world->updateSingleAabb(e.cobj.get());

    if (mode == Mode::dynamic) {
        btRigidBody* b = btRigidBody::upcast(e.cobj.get());
        // Continuous collision for small fast bodies (a thrown grenade, a flying leg): a body
        // moving more than half its thinnest extent in a step is swept, not teleported.
        btVector3 lo, hi;
        e.used_shape->getAabb(btTransform::getIdentity(), lo, hi);
        // Half extents of the shape: a ball of radius 0.1 gets a motion threshold of 0.05 and a
        // swept sphere of 0.08.
        const btVector3 ext = (hi - lo) * 0.5f;
        const float thinnest = std::min(ext.x(), std::min(ext.y(), ext.z()));
        b->setCcdMotionThreshold(thinnest * 0.5f);
        b->setCcdSweptSphereRadius(thinnest * 0.8f);
        // Comes after addRigidBody(), which gives the body the world's gravity; a body that does
        // not use gravity needs it taken away again here.
        apply_body_settings(e, gravity);
        b->setLinearVelocity(detail::bt(rb->velocity_));
        b->setAngularVelocity(detail::bt(rb->angular_velocity_));
        // The waiting force is applied once and then cleared, so a later rebuild does not push the
        // body a second time.
        if (rb->pending_force_ != glm::vec3(0.0f)) b->applyCentralForce(detail::bt(rb->pending_force_));
        rb->pending_force_ = glm::vec3(0.0f);
    } else if (mode == Mode::kinematic) {
        apply_body_settings(e, gravity);
    }
}

// Copies the RigidBody's settings to its Bullet body. Kinematic bodies take just friction and
// restitution, as the rest affects simulated motion. Does nothing when the entry has no body, so
// it can be called at any stage.
void PhysicsWorld::Impl::apply_body_settings(Entry& e, const glm::vec3& g) {
    btRigidBody* b = e.cobj ? btRigidBody::upcast(e.cobj.get()) : nullptr;
    RigidBody* rb = e.body;
    if (!b || !rb) return;
    b->setFriction(rb->friction());
    b->setRestitution(rb->restitution());
    if (e.mode != Mode::dynamic) return;
    b->setDamping(std::min(rb->linear_damping(), 1.0f), std::min(rb->angular_damping(), 1.0f));
    b->setAngularFactor(rb->freeze_rotation() ? 0.0f : 1.0f);
    // The flag matters as much as the value: without it the next setGravity() on the world would
    // put gravity back on a body that opted out.
    if (rb->use_gravity()) {
        b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        b->setGravity(detail::bt(g));
    } else {
        b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->setGravity(btVector3(0, 0, 0));
    }
    b->activate(true);
}

// Moves the Bullet object to where its game object is. Two early exits keep this cheap: first the
// recorded chain of local transforms, then the resulting world pose. With force both are skipped,
// and so is the scale test that leads to rebuild().
void PhysicsWorld::Impl::pose(Entry& e, bool force) {
    if (!e.cobj) return;
    if (!force && e.posed && e.chain_unchanged()) return;
    e.record_chain();
    core::Transform& t = e.object->transform();
    const glm::vec3 p = t.position();
    const glm::quat r = t.rotation();
    const glm::vec3 s = t.lossy_scale();
    // The chain can change while the world pose does not, as when a parent moves by +1 and the
    // child by -1. Leaving here avoids waking a sleeping body for nothing.
    if (!force && e.posed && p == e.pos && r == e.rot && s == e.scale) return;
    // Scale is built into the shapes, so a new size needs new shapes. A change of sign alone keeps
    // the size and just moves the centre below.
    if (!force && abs3(s) != e.built_scale) {
        rebuild(e);  // poses itself
        return;
    }
    e.pos = p;
    e.rot = r;
    e.scale = s;
    e.posed = true;
    const glm::vec3 centre = e.collider->centre() * s;
    btTransform tr;
    switch (e.mode) {
        case Mode::fixed:
        case Mode::trigger:
            // The centre is scaled and then turned with the object: at (5, 0, 0), unrotated, with
            // scale 2 and centre (0, 1, 0), the shape sits at (5, 2, 0).
            tr = btTransform(detail::bt(r), detail::bt(p + r * centre));
            break;
        case Mode::controller:
            // Always upright: the controller turns with its object but its capsule does not.
            tr = btTransform(btQuaternion::getIdentity(), detail::bt(p + r * centre));
            break;
        case Mode::dynamic:
        case Mode::kinematic:
            // No centre here: for bodies the compound made in rebuild() already holds the offset,
            // and adding it again would count it twice.
            tr = btTransform(detail::bt(r), detail::bt(p));
            break;
        case Mode::none:
            return;
    }
    e.cobj->setWorldTransform(tr);
    // The object was moved from outside the simulation. Bullet's interpolation pose has to follow,
    // and a sleeping body must wake or it could hang where it was put.
    if (e.mode == Mode::dynamic) {
        btRigidBody* b = btRigidBody::upcast(e.cobj.get());
        b->setInterpolationWorldTransform(tr);
        b->activate(true);
    }
    if (e.in_world) world->updateSingleAabb(e.cobj.get());
}

std::vector<std::pair<Entry*, Entry*>> PhysicsWorld::Impl::drop_pairs(const Entry& e) {
    std::vector<std::pair<Entry*, Entry*>> out;
    auto holds = [&](const detail::PairRecord& r) { return r.key.a == e.id || r.key.b == e.id; };
    for (const auto& r : trigger_pairs.items())
        if (holds(r)) out.push_back({r.first, r.second});
    trigger_pairs.erase_if(holds);
    contact_pairs.erase_if(holds);
    drop_probes(e.id);
    return out;
}

void PhysicsWorld::Impl::free_probe(detail::TriggerProbe& p) {
    if (!p.algorithm) return;
    p.algorithm->~btCollisionAlgorithm();
    probe_dispatcher.freeCollisionAlgorithm(p.algorithm);
    p.algorithm = nullptr;
}

void PhysicsWorld::Impl::drop_probes(uint64_t id) {
    for (auto it = probes.begin(); it != probes.end();) {
        if (it->first.a == id || it->first.b == id) {
            free_probe(it->second);
            it = probes.erase(it);
        } else {
            ++it;
        }
    }
}

void PhysicsWorld::Impl::drop_idle_probes() {
    for (auto it = probes.begin(); it != probes.end();) {
        if (it->second.step != probe_step) {
            free_probe(it->second);
            it = probes.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

constexpr btScalar bounds_clearance = btScalar(1e-3);  // m, a gap or depth past doubt for the exact test

// A point surely inside the object's shape (the centre of a box, capsule or sphere, or of a
// set's first such part), or none.
bool inner_point(const btCollisionObject& o, btVector3* out) {
    const btCollisionShape* s = o.getCollisionShape();
    btTransform at = o.getWorldTransform();
    if (s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* set = static_cast<const btCompoundShape*>(s);
        if (set->getNumChildShapes() == 0) return false;
        at = at * set->getChildTransform(0);
        s = set->getChildShape(0);
    }
    const int type = s->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE) return false;
    *out = at.getOrigin();
    return true;
}

// 1 when the point lies inside the box's core (its extents less the rounded margin), 0 when the
// bounds are clear of the whole box, -1 when only the exact test can tell.
int box_against(const btBoxShape& box, const btTransform& at, bool has_point, const btVector3& point,
                const btVector3& lo, const btVector3& hi) {
    const btMatrix3x3& r = at.getBasis();
    if (has_point) {
        const btVector3 local = (point - at.getOrigin()) * r;
        const btVector3& core = box.getHalfExtentsWithoutMargin();
        if (btFabs(local.x()) < core.x() - bounds_clearance && btFabs(local.y()) < core.y() - bounds_clearance &&
            btFabs(local.z()) < core.z() - bounds_clearance)
            return 1;
    }
    const btMatrix3x3 abs_r = r.absolute();
    const btVector3 outer = box.getHalfExtentsWithMargin();
    const btVector3 reach(abs_r[0].dot(outer), abs_r[1].dot(outer), abs_r[2].dot(outer));
    const btVector3 gap = ((lo + hi) * btScalar(0.5) - at.getOrigin()).absolute() - (hi - lo) * btScalar(0.5) - reach;
    if (gap.x() > bounds_clearance || gap.y() > bounds_clearance || gap.z() > bounds_clearance) return 0;
    return -1;
}

// Children of a set whose bounds meet the query's, by the set's own tree.
struct ChildQuery : btDbvt::ICollide {
    btAlignedObjectArray<int>* found;
    explicit ChildQuery(btAlignedObjectArray<int>* f) : found(f) {}
    void Process(const btDbvtNode* leaf) override { found->push_back(leaf->dataAsInt); }
};

}  // namespace

// A pair where one side is a box or a set of boxes is often plainly inside or plainly apart
// (the open ground's set around a spider standing on it): a point of the other side inside a
// box, or its bounds clear of every box, settles it without running the collision algorithm,
// which would answer the same.
int PhysicsWorld::Impl::touch_by_bounds(const btCollisionObject& volume, const btCollisionObject& other) {
    const btCollisionShape* shape = volume.getCollisionShape();
    const int type = shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != COMPOUND_SHAPE_PROXYTYPE) return -1;
    btVector3 lo, hi, point;
    other.getCollisionShape()->getAabb(other.getWorldTransform(), lo, hi);
    const bool has_point = inner_point(other, &point);
    const btTransform& at = volume.getWorldTransform();
    if (type == BOX_SHAPE_PROXYTYPE)
        return box_against(*static_cast<const btBoxShape*>(shape), at, has_point, point, lo, hi);
    const auto* set = static_cast<const btCompoundShape*>(shape);
    const btDbvt* tree = set->getDynamicAabbTree();
    if (!tree || !tree->m_root) return -1;
    // The other's bounds in the set's frame, a clearance wider: parts outside them are apart.
    btVector3 llo, lhi;
    const btVector3 grow(bounds_clearance, bounds_clearance, bounds_clearance);
    btTransformAabb(lo - grow, hi + grow, 0, at.inverse(), llo, lhi);
    near_parts.resize(0);
    ChildQuery q(&near_parts);
    tree->collideTVNoStackAlloc(tree->m_root, btDbvtVolume::FromMM(llo, lhi), node_stack, q);
    bool unknown = false;
    for (int k = 0; k < near_parts.size(); ++k) {
        const int i = near_parts[k];
        const btCollisionShape* child = set->getChildShape(i);
        if (child->getShapeType() != BOX_SHAPE_PROXYTYPE) return -1;
        const int r = box_against(*static_cast<const btBoxShape*>(child), at * set->getChildTransform(i), has_point,
                                  point, lo, hi);
        if (r == 1) return 1;
        if (r < 0) unknown = true;
    }
    return unknown ? -1 : 0;
}

bool PhysicsWorld::Impl::touching(const Entry& x, const Entry& y) {
    // The lower id goes first, so a pair seen from either side uses one algorithm.
    const Entry& first = x.id < y.id ? x : y;
    const Entry& second = x.id < y.id ? y : x;
    const btCollisionObject* a = first.cobj.get();
    const btCollisionObject* b = second.cobj.get();
    detail::TriggerProbe& p = probes[detail::make_key(x.id, y.id)];
    if (p.algorithm && p.a == a && p.b == b && p.shape_a == a->getCollisionShape() &&
        p.shape_b == b->getCollisionShape() &&
        (p.step == probe_step || (p.pose_a == a->getWorldTransform() && p.pose_b == b->getWorldTransform()))) {
        p.step = probe_step;
        return p.touching;
    }
    int by_bounds = touch_by_bounds(*a, *b);
    if (by_bounds < 0) by_bounds = touch_by_bounds(*b, *a);
    if (by_bounds >= 0) {
        // The kept algorithm (if any) stays for the steps that need it.
        p.step = probe_step;
        p.touching = by_bounds == 1;
        p.pose_a = a->getWorldTransform();
        p.pose_b = b->getWorldTransform();
        return p.touching;
    }
    btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
    // A rebuilt collider has a new object or shape: its old algorithm no longer fits.
    if (p.algorithm && (p.a != a || p.b != b || p.shape_a != a->getCollisionShape() ||
                        p.shape_b != b->getCollisionShape()))
        free_probe(p);
    if (!p.algorithm) {
        p.algorithm = probe_dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        p.a = a;
        p.b = b;
        p.shape_a = a->getCollisionShape();
        p.shape_b = b->getCollisionShape();
    }
    p.step = probe_step;
    p.touching = false;
    p.pose_a = a->getWorldTransform();
    p.pose_b = b->getWorldTransform();
    if (!p.algorithm) return false;
    TouchResult r(&wa, &wb);
    p.algorithm->processCollision(&wa, &wb, world->getDispatchInfo(), &r);
    p.touching = r.touching;
    return p.touching;
}

// ---- PhysicsWorld ----------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::of(core::World& world) { return world.system<PhysicsWorld>(); }

void PhysicsWorld::set_gravity(const glm::vec3& g) {
    gravity_ = g;
    impl_->gravity = g;
    impl_->world->setGravity(detail::bt(g));
    // The world's setGravity() passes over sleeping bodies, so the dynamic ones get the new value
    // here, which also wakes them.
    for (auto& e : impl_->entries)
        if (e->mode == Mode::dynamic) impl_->apply_body_settings(*e, g);
}

// Registers the collider without building anything. The entry is pushed before the object is
// marked dirty, so the mark reaches it too and the next prepare() or sync_transforms() builds it.
// A collider already in this world is left as it is.
void PhysicsWorld::add_collider(Collider& c) {
    if (c.world_ == this) return;
    auto e = std::make_unique<Entry>();
    // Ids only count up and are not reused, so a pair key cannot be mistaken for one of a removed
    // collider.
    e->id = impl_->next_id++;
    e->collider = &c;
    e->controller = dynamic_cast<CharacterController*>(&c);
    e->object = &c.object();
    e->weak_object = c.object().weak_self();
    c.world_ = this;
    c.entry_ = e.get();
    impl_->entries.push_back(std::move(e));
    // A new solid collider may become a body's shape.
    impl_->mark_object_dirty(&c.object());
}

// Unlinks the collider, drops its pairs, frees its entry and marks the object's remaining
// colliders, one of which may now become the body's shape. Exits go out last, when the lists are
// consistent again, because the callbacks may call back into this class.
void PhysicsWorld::remove_collider(Collider& c, bool notify) {
    Entry* e = c.entry_;
    c.world_ = nullptr;
    c.entry_ = nullptr;
    if (!e) return;
    auto dropped = impl_->drop_pairs(*e);
    std::vector<std::pair<std::weak_ptr<core::Object>, std::weak_ptr<core::Object>>> exits;
    // Weak pointers are copied out now, since the entry is freed before the exits are delivered.
    for (auto& [a, b] : dropped) exits.push_back({a->weak_object, b->weak_object});
    core::Object* obj = e->object;
    impl_->destroy_backend(*e);
    auto& v = impl_->entries;
    v.erase(std::remove_if(v.begin(), v.end(), [e](const std::unique_ptr<Entry>& x) { return x.get() == e; }),
            v.end());
    impl_->mark_object_dirty(obj);
    if (notify) deliver_exits(std::move(exits));
}

void PhysicsWorld::deliver_exits(
    std::vector<std::pair<std::weak_ptr<core::Object>, std::weak_ptr<core::Object>>> pairs) {
    // When either object is gone, neither side hears of the exit: deliver_trigger() needs both.
    for (auto& [wa, wb] : pairs) {
        auto a = wa.lock(), b = wb.lock();
        deliver_trigger(a, b, false, false);
        deliver_trigger(b, a, false, false);
    }
}

// The map has one slot an object, so a later body on the same object takes the place of the
// earlier one.
void PhysicsWorld::add_body(RigidBody& b) {
    if (b.world_ == this) return;
    b.world_ = this;
    impl_->bodies[&b.object()] = &b;
    impl_->mark_object_dirty(&b.object());
}

void PhysicsWorld::remove_body(RigidBody& b) {
    if (b.world_ != this) return;
    b.world_ = nullptr;
    core::Object* obj = &b.object();
    if (Entry* e = b.entry_) {
        // The velocity has to be saved here: e->body is cleared next, and destroy_backend(), which
        // would otherwise save it, skips an entry without a body.
        if (btRigidBody* rb = btRigidBody::upcast(e->cobj.get()); rb && e->mode == Mode::dynamic) {
            b.velocity_ = detail::gl(rb->getLinearVelocity());
            b.angular_velocity_ = detail::gl(rb->getAngularVelocity());
        }
        e->body = nullptr;
        b.entry_ = nullptr;
    }
    auto it = impl_->bodies.find(obj);
    // Erases the slot only if it still belongs to this body, as another may have taken it. This
    // comes before the rebuild below, where wanted_mode() consults the map.
    if (it != impl_->bodies.end() && it->second == &b) impl_->bodies.erase(it);
    // The collider falls back to a static one now, so no step sees a body without owner.
    for (auto& e : impl_->entries)
        if (e->object == obj) impl_->rebuild(*e);
}

// Brings the Bullet side in line with the objects: changed colliders are rebuilt, which also poses
// them, and the others are moved if their transforms changed.
void PhysicsWorld::sync_transforms() {
    for (auto& e : impl_->entries) {
        if (e->dirty || e->built_version != e->collider->shape_version_) impl_->rebuild(*e);
        else impl_->pose(*e, false);
    }
    impl_->any_dirty = false;
}

// The light form of sync_transforms() that queries run first, so a collider added a moment ago can
// be hit at once. It does not look for objects that have moved.
void PhysicsWorld::Impl::prepare() {
    if (!any_dirty) return;
    for (auto& e : entries)
        if (e->dirty || e->built_version != e->collider->shape_version_) rebuild(*e);
    any_dirty = false;
}

// Takes in active components that have no physics world yet. It works once; later ones must come
// through add_body() and add_collider().
void PhysicsWorld::adopt(core::World& w) {
    if (adopted_) return;
    adopted_ = true;
    for (RigidBody* b : w.find_components<RigidBody>())
        if (b->is_active_and_enabled() && !b->world_) add_body(*b);
    for (Collider* c : w.find_components<Collider>())
        if (c->is_active_and_enabled() && !c->world_) add_collider(*c);
}

void PhysicsWorld::begin_frame(core::World& w) {
    adopt(w);
    sync_transforms();
}

void PhysicsWorld::frame(core::World&) { impl_->prepare(); }

void PhysicsWorld::scene_activated(core::World& w) { adopt(w); }

void PhysicsWorld::object_destroyed(core::Object& o) {
    // Gathered first because remove_collider() erases from the entries being walked. No exits are
    // sent for a destroyed object's colliders.
    std::vector<Collider*> left;
    for (auto& e : impl_->entries)
        if (e->object == &o) left.push_back(e->collider);
    for (Collider* c : left) remove_collider(*c, false);
    auto it = impl_->bodies.find(&o);
    if (it != impl_->bodies.end()) remove_body(*it->second);
}

void PhysicsWorld::fixed_step(core::World& w) {
    Impl& im = *impl_;
    const float dt = w.time().fixed_delta();
    adopt(w);
    sync_transforms();
    for (auto& e : im.entries)
        if (e->mode == Mode::kinematic) {
            e->kinematic_velocity = dt > 0 ? (e->pos - e->step_pos) / dt : glm::vec3(0.0f);
            e->step_pos = e->pos;
        }

    im.world->stepSimulation(dt, 0, dt);

    // Bodies drive their objects.
    for (auto& e : im.entries) {
        if (e->mode != Mode::dynamic || !e->cobj) continue;
        btRigidBody* b = btRigidBody::upcast(e->cobj.get());
        if (!b->isActive() && e->posed) continue;
        const btTransform& tr = b->getWorldTransform();
        core::Transform& t = e->object->transform();
        t.set_position(detail::gl(tr.getOrigin()));
        t.set_rotation(detail::gl(tr.getRotation()));
        e->pos = t.position();
        e->rot = t.rotation();
        e->record_chain();
    }

    struct ContactEvent {
        detail::PairKey key;
        std::weak_ptr<core::Object> a, b;
        core::Contact ca, cb;  // as seen by a and by b
    };
    std::vector<ContactEvent> contacts;
    {
        detail::PairSet& now = im.next_pairs;
        now.clear();
        const int n = im.dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = im.dispatcher.getManifoldByIndexInternal(i);
            Entry* a = detail::entry_of(m->getBody0());
            Entry* b = detail::entry_of(m->getBody1());
            if (!a || !b || (a->mode != Mode::dynamic && b->mode != Mode::dynamic)) continue;
            int deepest = -1;
            btScalar impulse = 0;
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                impulse += pt.getAppliedImpulse();
                if (pt.getDistance() <= contact_slop &&
                    (deepest < 0 || pt.getDistance() < m->getContactPoint(deepest).getDistance()))
                    deepest = k;
            }
            if (deepest < 0) continue;
            // Trigger volumes never answer a contact.
            if (a->mode == Mode::trigger || b->mode == Mode::trigger) continue;
            auto key = detail::make_key(a->id, b->id);
            now.add(key, a, b);
            if (im.contact_pairs.contains(key)) continue;
            // A pair with several manifolds is announced once, by its first.
            if (std::any_of(contacts.begin(), contacts.end(), [&](const ContactEvent& c) { return c.key == key; }))
                continue;
            const btManifoldPoint& pt = m->getContactPoint(deepest);
            // The manifold normal points from b to a.
            glm::vec3 nrm = detail::gl(pt.m_normalWorldOnB);
            glm::vec3 at = detail::gl(pt.getPositionWorldOnB());
            ContactEvent ev;
            ev.key = key;
            ev.a = a->weak_object;
            ev.b = b->weak_object;
            ev.ca = core::Contact{b->object, at, nrm, float(impulse)};
            ev.cb = core::Contact{a->object, at, -nrm, float(impulse)};
            contacts.push_back(ev);
        }
        now.settle();
        im.contact_pairs.swap(now);
    }

    struct TriggerEvent {
        detail::PairKey key;
        bool enter;
        std::weak_ptr<core::Object> a, b;
    };
    std::vector<TriggerEvent> triggers;
    {
        detail::PairSet& now = im.next_pairs;
        now.clear();
        ++im.probe_step;
        for (auto& e : im.entries) {
            if (e->mode != Mode::trigger || !e->cobj) continue;
            btGhostObject* g = btGhostObject::upcast(e->cobj.get());
            if (!g) continue;
            for (int k = 0; k < g->getNumOverlappingObjects(); ++k) {
                btCollisionObject* other = g->getOverlappingObject(k);
                Entry* f = detail::entry_of(other);
                if (!f || f == e.get() || f->object == e->object || f->mode == Mode::none) continue;
                if (!e->mover && !f->mover) continue;
                auto key = detail::make_key(e->id, f->id);
                if (now.contains(key)) continue;
                if (!f->cobj || !im.touching(*e, *f)) continue;
                if (e->id < f->id) now.add(key, e.get(), f);
                else now.add(key, f, e.get());
            }
        }
        im.drop_idle_probes();
        now.settle();
        for (const auto& r : im.trigger_pairs.items())
            if (!now.contains(r.key)) triggers.push_back({r.key, false, r.first->weak_object, r.second->weak_object});
        for (const auto& r : now.items())
            if (!im.trigger_pairs.contains(r.key))
                triggers.push_back({r.key, true, r.first->weak_object, r.second->weak_object});
        im.trigger_pairs.swap(now);
    }

    // User code runs from here on and may add, remove or move colliders.
    for (auto& ev : triggers) {
        if (ev.enter && !im.trigger_pairs.contains(ev.key)) continue;  // already gone again
        auto a = ev.a.lock(), b = ev.b.lock();
        deliver_trigger(a, b, ev.enter, true);
        deliver_trigger(b, a, ev.enter, true);
    }
    for (auto& ev : contacts) {
        auto a = ev.a.lock(), b = ev.b.lock();
        if (!a || !b) continue;
        deliver_contact(a, ev.ca);
        deliver_contact(b, ev.cb);
    }
}

// ---- Queries ---------------------------------------------------------------------------

std::optional<RayHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& dir, float max_distance,
                                            LayerMask mask, bool include_triggers) const {
    impl_->prepare();
    const float len = glm::length(dir);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    // The direction need not have unit length.
    if (!(len > 1e-12f) || !(max_distance > 0.0f)) return std::nullopt;
    const glm::vec3 d = dir / len;
    const float range = std::min(max_distance, PhysicsTunables::max_query_distance);
    const btVector3 from = detail::bt(origin), to = detail::bt(origin + d * range);
    RayClosest cb(from, to, mask, include_triggers);
    impl_->world->rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    Entry* e = detail::entry_of(cb.m_collisionObject);
    if (!e) return std::nullopt;
    RayHit h;
    h.point = detail::gl(cb.m_hitPointWorld);
    h.normal = glm::normalize(detail::gl(cb.m_hitNormalWorld));
    // The normal is turned to face the ray's origin, so a triangle hit from behind gives the same
    // kind of answer as one hit from the front.
    if (glm::dot(h.normal, d) > 0) h.normal = -h.normal;
    // The fraction is of the capped range, not of max_distance: 0.2 on a range of 50 is a distance
    // of 10.
    h.distance = cb.m_closestHitFraction * range;
    h.object = e->object;
    h.collider = e->collider;
    return h;
}

std::vector<RayHit> PhysicsWorld::raycast_all(const glm::vec3& origin, const glm::vec3& dir, float max_distance,
                                              LayerMask mask, bool include_triggers) const {
    impl_->prepare();
    std::vector<RayHit> out;
    const float len = glm::length(dir);
    if (!(len > 1e-12f) || !(max_distance > 0.0f)) return out;
    const glm::vec3 d = dir / len;
    const float range = std::min(max_distance, PhysicsTunables::max_query_distance);
    const btVector3 from = detail::bt(origin), to = detail::bt(origin + d * range);
    RayAll cb(from, to, mask, include_triggers);
    impl_->world->rayTest(from, to, cb);
    // Bullet keeps its results in parallel arrays. A mesh or box set can appear more than once,
    // with a hit for each triangle or box the ray crosses.
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
        Entry* e = detail::entry_of(cb.m_collisionObjects[i]);
        if (!e) continue;
        RayHit h;
        h.point = detail::gl(cb.m_hitPointWorld[i]);
        h.normal = glm::normalize(detail::gl(cb.m_hitNormalWorld[i]));
        if (glm::dot(h.normal, d) > 0) h.normal = -h.normal;
        h.distance = cb.m_hitFractions[i] * range;
        h.object = e->object;
        h.collider = e->collider;
        out.push_back(h);
    }
    // Bullet reports hits in the order it walks its tree, so nearest first has to be made here;
    // equal distances keep their order.
    std::stable_sort(out.begin(), out.end(), [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return out;
}

// A ray from a that ends at b, still subject to the distance cap in raycast(). Points that
// coincide give no hit.
std::optional<RayHit> PhysicsWorld::linecast(const glm::vec3& a, const glm::vec3& b, LayerMask mask,
                                             bool include_triggers) const {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    if (!(len > 1e-9f)) return std::nullopt;
    return raycast(a, d, len, mask, include_triggers);
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(const glm::vec3& centre, float radius, LayerMask mask,
                                                    bool include_triggers) const {
    impl_->prepare();
    std::vector<Collider*> out;
    if (!(radius > 0.0f)) return out;
    btSphereShape sphere(radius);
    // The probe is never added to the world, so it can live on the stack and the query leaves no
    // trace in the simulation.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::bt(centre)));
    OverlapCallback cb(&probe, mask, include_triggers);
    impl_->world->contactTest(&probe, cb);
    // Sorting by id gives registration order, so the result does not depend on the order in which
    // the broadphase came upon the colliders.
    std::sort(cb.found.begin(), cb.found.end(), [](const Entry* x, const Entry* y) { return x->id < y->id; });
    for (Entry* e : cb.found) out.push_back(e->collider);
    return out;
}

PhysicsStats PhysicsWorld::stats() const {
    PhysicsStats s;
    for (auto& e : impl_->entries) {
        ++s.colliders;
        if (e->mode == Mode::dynamic || e->mode == Mode::kinematic) ++s.bodies;
        if (e->mode == Mode::trigger) ++s.triggers;
    }
    // Counts trigger pairs as of the last step, less those dropped since; solid contacts are not
    // included.
    s.touching_pairs = int(impl_->trigger_pairs.size());
    return s;
}

}  // namespace aranea::physics
