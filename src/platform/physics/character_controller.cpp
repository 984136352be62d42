#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/backend.h"
#include "platform/physics/physics_world.h"

namespace aranea::physics {

using detail::Entry;
using detail::Mode;

CharacterController::CharacterController(float radius, float height, const glm::vec3& centre) {
    set_radius(radius);
    set_height(height);
    set_centre(centre);
}

void CharacterController::set_radius(float r) {
    if (!(r > 0.0f)) {
        core::log_warning("CharacterController", "radius must be positive; using 0.01");
        r = 0.01f;
    }
    if (r == radius_) return;
    radius_ = r;
    shape_changed();
}

void CharacterController::set_height(float h) {
    if (!(h >= 0.0f)) h = 0.0f;
    if (h == height_) return;
    height_ = h;
    shape_changed();
}

void CharacterController::set_slope_limit(float degrees) {
    slope_limit_ = std::clamp(degrees, 0.0f, 90.0f);
}

void CharacterController::set_skin_width(float w) { skin_width_ = std::max(0.0f, w); }

uint32_t CharacterController::move(const glm::vec3& displacement) {
    if (world_ && entry_) return world_->impl().move_controller(*this, displacement);
    // No physics to collide with: the object simply moves.
    transform().set_position(transform().position() + displacement);
    const float dt = world().time().delta();
    velocity_ = dt > 0 ? displacement / dt : glm::vec3(0.0f);
    flags_ = collided_none;
    return flags_;
}

namespace {

bool in_hierarchy(const core::Object* o, const core::Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Solid things the capsule can meet: not itself, not its own object's other colliders
// (the soldier's body capsule is a child of the controller's object), not triggers.
bool blocks(const Entry* e, const Entry* self) {
    if (!e || e == self || e->mode == Mode::trigger || e->mode == Mode::none) return false;
    return !in_hierarchy(e->object, self->object);
}

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const Entry* self;
    btVector3 dir;
    SweepCallback(const btVector3& from, const btVector3& to, const Entry* s)
        : ClosestConvexResultCallback(from, to), self(s), dir((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return blocks(detail::entry_of(static_cast<const btCollisionObject*>(p->m_clientObject)), self);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces we move along or away from do not stop us (we may rest touching them).
        if (n.dot(dir) > btScalar(-1e-3)) return btScalar(1);
        return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    }
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const Entry* self;
    glm::vec3 push{0.0f};
    float depth = 0;
    explicit PenetrationCallback(const Entry* s) : self(s) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return blocks(detail::entry_of(static_cast<const btCollisionObject*>(p->m_clientObject)), self);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = cp.getDistance();
        if (d >= -1e-4f || -d <= depth) return 0;
        // The normal points from the second object to the first.
        glm::vec3 n = detail::gl(cp.m_normalWorldOnB);
        if (w0->getCollisionObject() != self->cobj.get()) n = -n;
        depth = -d;
        push = n * depth;
        return 0;
    }
};

struct Hit {
    bool hit = false;
    float fraction = 1;
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
};

struct ProbeCallback : btCollisionWorld::ClosestRayResultCallback {
    const Entry* self;
    ProbeCallback(const btVector3& a, const btVector3& b, const Entry* s) : ClosestRayResultCallback(a, b), self(s) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return blocks(detail::entry_of(static_cast<const btCollisionObject*>(p->m_clientObject)), self);
    }
};

// One move of the capsule: collide-and-slide with step climbing and slope rules.
struct Mover {
    btDiscreteDynamicsWorld& world;
    Entry& self;
    const btConvexShape* shape;
    float step = 0, skin = 0, walk_cos = 0, min_move = 0;
    float half_height = 0;  // centre to the capsule's lowest point
    uint32_t flags = collided_none;

    Hit sweep(const glm::vec3& from, const glm::vec3& to) const {
        Hit h;
        if (glm::length(to - from) < 1e-6f) return h;
        SweepCallback cb(detail::bt(from), detail::bt(to), &self);
        const btTransform a(btQuaternion::getIdentity(), detail::bt(from));
        const btTransform b(btQuaternion::getIdentity(), detail::bt(to));
        world.convexSweepTest(shape, a, b, cb, 0);
        if (!cb.hasHit()) return h;
        h.hit = true;
        h.fraction = std::clamp(float(cb.m_closestHitFraction), 0.0f, 1.0f);
        glm::vec3 n = detail::gl(cb.m_hitNormalWorld);
        float l = glm::length(n);
        h.normal = l > 1e-6f ? n / l : glm::vec3(0, 1, 0);
        h.point = detail::gl(cb.m_hitPointWorld);
        return h;
    }

    bool walkable(const glm::vec3& n) const { return n.y >= walk_cos - 1e-4f; }

    // The capsule meets a step's edge with a slanted normal; the surface just beyond the
    // contact, probed straight down, tells an edge (flat top) from a steep slope.
    // Edges count only up to a step above where the feet stood.
    bool ground_at(const Hit& h, const glm::vec3& centre, float highest_edge) const {
        if (walkable(h.normal)) return true;
        if (h.point.y > highest_edge) return false;
        glm::vec3 ahead = h.point - centre;
        ahead.y = 0;
        const float l = glm::length(ahead);
        const glm::vec3 at = h.point + (l > 1e-5f ? ahead / l * 0.02f : glm::vec3(0.0f));
        const btVector3 from = detail::bt(at + glm::vec3(0, 0.05f, 0)), to = detail::bt(at - glm::vec3(0, 0.05f, 0));
        ProbeCallback cb(from, to, &self);
        world.rayTest(from, to, cb);
        return cb.hasHit() && walkable(detail::gl(cb.m_hitNormalWorld));
    }

    // Out of anything that moved into us (a door swinging, a teleport into a wall) or that a
    // sweep let us touch too closely.
    glm::vec3 depenetrate(glm::vec3 pos, float radius) const {
        for (int i = 0; i < 4; ++i) {
            self.cobj->setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::bt(pos)));
            PenetrationCallback pen(&self);
            world.contactTest(self.cobj.get(), pen);
            if (pen.depth <= 1e-4f) break;
            glm::vec3 push = pen.push;
            const float l = glm::length(push);
            if (l > radius) push *= radius / l;
            pos += push * 1.05f;
        }
        return pos;
    }

    // Moves along `motion`, sliding over what it meets. On the horizontal pass, steep
    // surfaces act as vertical walls so they cannot be climbed by sliding.
    glm::vec3 slide(glm::vec3 pos, glm::vec3 motion, bool horizontal, bool* landed = nullptr) {
        const glm::vec3 original = motion;
        for (int i = 0; i < 4; ++i) {
            const float len = glm::length(motion);
            if (len < min_move) break;
            const glm::vec3 dir = motion / len;
            const Hit h = sweep(pos, pos + motion);
            if (!h.hit) {
                pos += motion;
                break;
            }
            // Stop a skin short of the surface, measured along its normal.
            const float facing = std::max(-glm::dot(dir, h.normal), 0.05f);
            const float travel = std::clamp(h.fraction * len - skin / facing, 0.0f, h.fraction * len);
            pos += dir * travel;
            const bool floor = walkable(h.normal);
            if (h.normal.y < -0.3f) flags |= collided_above;
            else if (!floor) flags |= collided_sides;
            else if (landed) *landed = true;
            glm::vec3 rest = dir * (len - travel);
            glm::vec3 plane = h.normal;
            if (horizontal && !floor) {
                plane.y = 0;
                const float pl = glm::length(plane);
                if (pl < 1e-4f) break;
                plane /= pl;
            }
            rest -= plane * glm::dot(rest, plane);
            if (glm::dot(rest, original) <= 0) break;  // a corner: stop rather than jitter
            motion = rest;
        }
        return pos;
    }

    struct Result {
        glm::vec3 pos;
        bool grounded = false;
        uint32_t flags = 0;
        bool climbed_badly = false;
    };

    Result attempt(glm::vec3 pos, const glm::vec3& horiz, float vert, bool grounded_before, bool use_step) {
        flags = collided_none;
        const float start_y = pos.y;
        float up = 0;
        if (use_step) {
            const Hit h = sweep(pos, pos + glm::vec3(0, step, 0));
            up = h.hit ? std::max(0.0f, h.fraction * step - skin) : step;
            pos.y += up;
        }
        bool landed = false;
        pos = slide(pos, horiz, true, &landed);
        if (vert > 0) pos = slide(pos, glm::vec3(0, vert, 0), false);

        const float down = up + (vert < 0 ? -vert : 0.0f);
        // Grounded walkers keep to the ground when it falls away by up to a step (stairs down).
        const float snap = (grounded_before && vert <= 0) ? step : 0.0f;
        bool grounded = false;
        bool slid = false;
        if (down + snap > 0) {
            const float reach = down + snap;
            const Hit h = sweep(pos, pos - glm::vec3(0, reach, 0));
            if (!h.hit) {
                pos.y -= down;
            } else {
                const float dist = h.fraction * reach;
                if (ground_at(h, pos, start_y - half_height + step + 1e-3f)) {
                    pos.y -= std::max(0.0f, dist - skin);
                    grounded = true;
                    flags |= collided_below;
                } else if (dist > down) {
                    pos.y -= down;  // steep ground only within the snap: just fall
                } else {
                    // Too steep to stand on: slide down along it.
                    const float travel = std::max(0.0f, dist - skin);
                    pos.y -= travel;
                    flags |= collided_sides;
                    slid = true;
                    glm::vec3 rest(0, -(down - travel), 0);
                    rest -= h.normal * glm::dot(rest, h.normal);
                    bool slid_onto_floor = false;
                    pos = slide(pos, rest, false, &slid_onto_floor);
                    if (slid_onto_floor) {
                        grounded = true;
                        flags |= collided_below;
                    }
                }
            }
        }
        Result r;
        r.pos = pos;
        r.grounded = grounded;
        r.flags = flags;
        // Stepping up must end on walkable ground, or it would creep up steep slopes and
        // edges too tall for a step, or bounce back off them.
        r.climbed_badly = use_step && up > 0 && (!grounded || slid);
        return r;
    }
};

}  // namespace

uint32_t PhysicsWorld::Impl::move_controller(CharacterController& cc, const glm::vec3& displacement) {
    Entry* e = cc.entry_;
    const glm::vec3 scale = e->object->transform().lossy_scale();
    const glm::vec3 size(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    if (e->dirty || e->built_version != cc.shape_version_ || size != e->built_scale) rebuild(*e);
    if (e->mode != Mode::controller || !e->cobj) return cc.flags_;

    core::Transform& t = e->object->transform();
    const glm::vec3 start_base = t.position();
    const glm::vec3 offset = t.rotation() * (cc.centre() * t.lossy_scale());
    glm::vec3 pos = start_base + offset;
    const auto* capsule = static_cast<const btCapsuleShape*>(e->used_shape);
    const float radius = capsule->getRadius();

    auto place = [&](const glm::vec3& p) {
        e->cobj->setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::bt(p)));
        world->updateSingleAabb(e->cobj.get());
    };

    Mover m{*world, *e, capsule};
    m.step = cc.step_height_;
    m.skin = std::min(cc.skin_width_, radius * 0.5f);
    m.walk_cos = std::cos(glm::radians(cc.slope_limit_));
    m.min_move = ControllerTunables::min_move;
    m.half_height = capsule->getHalfHeight() + radius;

    const float len = glm::length(displacement);
    uint32_t flags = collided_none;
    bool grounded = (cc.flags_ & collided_below) != 0;
    if (len >= ControllerTunables::min_move) {
        // Sub-moves short enough that even a missed sweep cannot carry the capsule's centre
        // past a surface: a fraction of the radius sideways, of the half height vertically.
        const float piece = std::max(radius * ControllerTunables::substep_fraction, 1e-3f);
        const float piece_v = std::max(m.half_height * ControllerTunables::vertical_substep_fraction, piece);
        const float across = glm::length(glm::vec2(displacement.x, displacement.z));
        const int count = std::clamp(
            std::max(int(std::ceil(across / piece)), int(std::ceil(std::fabs(displacement.y) / piece_v))), 1, 512);
        const glm::vec3 part = displacement / float(count);
        const glm::vec3 horiz(part.x, 0, part.z);
        const bool walking = glm::length(horiz) >= ControllerTunables::min_move;
        for (int i = 0; i < count; ++i) {
            pos = m.depenetrate(pos, radius);
            const bool use_step = grounded && walking && m.step > 0;
            auto r = m.attempt(pos, horiz, part.y, grounded, use_step);
            if (r.climbed_badly) r = m.attempt(pos, horiz, part.y, grounded, false);
            pos = r.pos;
            grounded = r.grounded;
            flags |= r.flags;
        }
        if (!grounded) flags &= ~uint32_t(collided_below);
    } else {
        pos = m.depenetrate(pos, radius);
        flags = cc.flags_;
    }
    place(pos);

    t.set_position(pos - offset);
    e->pos = t.position();
    e->rot = t.rotation();
    e->scale = t.lossy_scale();
    e->posed = true;
    e->record_chain();

    cc.flags_ = flags;
    const float dt = cc.world().time().delta();
    cc.velocity_ = dt > 0 ? (e->pos - start_base) / dt : glm::vec3(0.0f);
    return flags;
}

}  // namespace aranea::physics
