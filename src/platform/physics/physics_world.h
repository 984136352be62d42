// The physics of a core::World: a system that simulates rigid bodies each fixed step,
// keeps colliders on their objects, reports trigger crossings and contacts, and answers
// ray, line and sphere queries with layer masks.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/system.h"
#include "platform/physics/layers.h"

namespace aranea::core { class Object; class World; }

namespace aranea::physics {

class Collider;
class CharacterController;
class RigidBody;

struct PhysicsTunables {
    static constexpr float gravity_y = -9.81f;     // m/s²
    static constexpr float max_query_distance = 100000.0f;  // m, cap of an unbounded ray
};

struct RayHit {
    glm::vec3 point{0.0f};    // world point hit
    glm::vec3 normal{0.0f};   // surface normal there, facing the ray
    float distance = 0;       // metres from the origin
    core::Object* object = nullptr;  // the collider's object
    Collider* collider = nullptr;
};

struct PhysicsStats {
    int colliders = 0;   // registered colliders (controllers included)
    int bodies = 0;      // simulated rigid bodies
    int triggers = 0;
    int touching_pairs = 0;  // trigger overlaps now
};

class PhysicsWorld : public core::System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The system registered on `world`, or nullptr.
    static PhysicsWorld* of(core::World& world);

    // World gravity in m/s², (0, -9.81, 0) by default; a scene setting.
    glm::vec3 gravity() const { return gravity_; }
    void set_gravity(const glm::vec3& g);

    // Nearest hit along the ray within max_distance (metres; dir need not be unit length; a
    // zero dir hits nothing). Only colliders whose object's layer is in `mask`; triggers
    // only when asked.
    std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& dir, float max_distance,
                                  LayerMask mask = all_layers, bool include_triggers = false) const;
    // Every hit along the ray, nearest first.
    std::vector<RayHit> raycast_all(const glm::vec3& origin, const glm::vec3& dir, float max_distance,
                                    LayerMask mask = all_layers, bool include_triggers = false) const;
    // Nearest hit on the segment from a to b.
    std::optional<RayHit> linecast(const glm::vec3& a, const glm::vec3& b, LayerMask mask = all_layers,
                                   bool include_triggers = false) const;
    // Every collider whose shape (exact shape, not its bounds) reaches within `radius` of
    // `centre`, triggers and controllers included unless excluded; in registration order.
    std::vector<Collider*> overlap_sphere(const glm::vec3& centre, float radius, LayerMask mask = all_layers,
                                          bool include_triggers = true) const;

    // Brings every collider to its object's current pose now. Runs by itself at the start of
    // each frame and each step; call it after moving objects when a query must see them
    // before then.
    void sync_transforms();

    PhysicsStats stats() const;

    // System hooks. Colliders and bodies enabled before this system was added are taken
    // in at the first of them.
    void begin_frame(core::World&) override;
    void fixed_step(core::World&) override;
    void frame(core::World&) override;
    void object_destroyed(core::Object&) override;
    void scene_activated(core::World&) override;

    // Backend state, for the physics module's own sources.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class Collider;
    friend class RigidBody;
    friend class CharacterController;
    void add_collider(Collider& c);
    // notify: deliver trigger exits (not while the world is being torn down).
    void remove_collider(Collider& c, bool notify);
    void add_body(RigidBody& b);
    void remove_body(RigidBody& b);
    void adopt(core::World& w);
    void deliver_exits(std::vector<std::pair<std::weak_ptr<core::Object>, std::weak_ptr<core::Object>>> pairs);

    std::unique_ptr<Impl> impl_;
    bool adopted_ = false;
    glm::vec3 gravity_{0.0f, PhysicsTunables::gravity_y, 0.0f};
};

}  // namespace aranea::physics
