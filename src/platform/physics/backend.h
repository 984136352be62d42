// Backend state of the physics module (private to src/platform/physics; never included by
// game code).
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

namespace aranea::physics {
class Collider;
class RigidBody;
class CharacterController;
struct MeshData;
}

namespace aranea::physics::detail {

enum class Mode { none, fixed, trigger, controller, dynamic, kinematic };

// Broadphase groups: static things never pair with static things, so resting geometry costs
// nothing and trigger volumes only hear moving parties (bodies and controllers).
enum Group : int {
    group_static = 1,
    group_mover = 2,
    group_trigger_static = 4,
    group_trigger_mover = 8,
};

// Triangles shared by every collider that uses the same MeshData.
struct MeshShape {
    std::shared_ptr<const MeshData> data;
    std::vector<int> indices;
    std::vector<btScalar> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct Entry {
    uint64_t id = 0;
    Collider* collider = nullptr;
    CharacterController* controller = nullptr;  // when the collider is one
    core::Object* object = nullptr;
    std::weak_ptr<core::Object> weak_object;
    Mode mode = Mode::none;
    bool mover = false;       // a body, a controller, or a trigger on a body's object
    bool dirty = true;        // mode or shape must be rebuilt
    uint32_t built_version = 0;
    glm::vec3 built_scale{1.0f};

    std::shared_ptr<MeshShape> mesh;
    std::unique_ptr<btCollisionShape> shape;     // the collider's own shape (maybe scaled mesh)
    btCollisionShape* used_shape = nullptr;      // what the object carries
    std::unique_ptr<btCompoundShape> compound;   // bodies: the shape at its centre offset
    std::vector<std::unique_ptr<btCollisionShape>> parts;  // the boxes of a box set
    std::unique_ptr<btCollisionObject> cobj;
    RigidBody* body = nullptr;
    bool in_world = false;

    // Local poses of the object and its ancestors when last posed: comparing them is much
    // cheaper than recomputing the world pose of every resting collider each step.
    struct Link {
        const core::Transform* t;
        glm::vec3 p;
        glm::quat r;
        glm::vec3 s;
    };
    std::vector<Link> chain;
    bool chain_unchanged() const;
    void record_chain();

    // Object pose last applied or written.
    glm::vec3 pos{0.0f};
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    bool posed = false;
    glm::vec3 step_pos{0.0f};  // pose at the previous step (kinematic velocity)
    glm::vec3 kinematic_velocity{0.0f};
};

inline btVector3 bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 gl(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

inline Entry* entry_of(const btCollisionObject* o) {
    return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr;
}

// Skips pairs that can never produce a response: two static/kinematic things, or a trigger.
class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

struct PairKey {
    uint64_t a, b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};
inline PairKey make_key(uint64_t x, uint64_t y) { return x < y ? PairKey{x, y} : PairKey{y, x}; }
inline bool operator==(const PairKey& x, const PairKey& y) { return x.a == y.a && x.b == y.b; }

// Touching pairs of one step, by key. Kept in vectors the world reuses, so a step that
// changes nothing allocates nothing.
struct PairRecord {
    PairKey key;
    Entry* first;
    Entry* second;
};
class PairSet {
public:
    // While filling: a linear look (a step has few pairs); once settled: a binary search.
    bool contains(const PairKey& k) const;
    void add(const PairKey& k, Entry* a, Entry* b) { items_.push_back({k, a, b}); sorted_ = false; }
    // Sorts by key, keeping the first record of each key.
    void settle();
    void clear() { items_.clear(); sorted_ = true; }
    size_t size() const { return items_.size(); }
    const std::vector<PairRecord>& items() const { return items_; }
    template <class F>
    void erase_if(F&& f) { std::erase_if(items_, f); }
    void swap(PairSet& o) { items_.swap(o.items_); std::swap(sorted_, o.sorted_); }

private:
    std::vector<PairRecord> items_;
    bool sorted_ = true;
};

// A trigger pair's collision algorithm, kept while the pair overlaps: building one per test
// (a compound pair makes hash tables) was most of a match frame's allocations.
struct TriggerProbe {
    btCollisionAlgorithm* algorithm = nullptr;
    const btCollisionObject* a = nullptr;
    const btCollisionObject* b = nullptr;
    const btCollisionShape* shape_a = nullptr;
    const btCollisionShape* shape_b = nullptr;
    uint64_t step = 0;  // last step it was used
    bool touching = false;  // its answer on that step
    // Poses of that answer: a pair neither side of which moved keeps it (shapes change only
    // through a rebuild, which drops the probe).
    btTransform pose_a, pose_b;
};

}  // namespace aranea::physics::detail

namespace aranea::physics {

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    btDefaultCollisionConfiguration config;
    detail::Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghost_callback;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    // Trigger tests run on their own dispatcher: their manifolds never reach the solver.
    btCollisionDispatcher probe_dispatcher{&config};
    std::map<detail::PairKey, detail::TriggerProbe> probes;
    uint64_t probe_step = 0;

    std::vector<std::unique_ptr<detail::Entry>> entries;  // registration order
    std::unordered_map<core::Object*, RigidBody*> bodies;
    std::map<const MeshData*, std::weak_ptr<detail::MeshShape>> mesh_cache;
    detail::PairSet trigger_pairs, contact_pairs;
    detail::PairSet next_pairs;  // scratch of a step

    uint64_t next_id = 1;
    bool any_dirty = false;

    detail::Entry* find(const Collider* c) const;
    void mark_object_dirty(core::Object* o);
    // Rebuilds what changed shape or mode, so a query sees new colliders at once.
    void prepare();
    void rebuild(detail::Entry& e);
    void pose(detail::Entry& e, bool force);
    void remove_from_world(detail::Entry& e);
    void destroy_backend(detail::Entry& e);
    detail::Mode wanted_mode(const detail::Entry& e, RigidBody** rb) const;
    Collider* chosen_collider(const RigidBody& rb) const;
    void apply_body_settings(detail::Entry& e, const glm::vec3& gravity);
    std::shared_ptr<detail::MeshShape> mesh_shape(const std::shared_ptr<const MeshData>& data);
    // Drops every pair that holds this entry; returns them for exit delivery.
    std::vector<std::pair<detail::Entry*, detail::Entry*>> drop_pairs(const detail::Entry& e);
    // Whether two colliders touch now (within 1e-4 m), through the pair's kept algorithm.
    bool touching(const detail::Entry& x, const detail::Entry& y);
    // Answers a trigger pair from bounds where they leave no doubt: 1 touching, 0 apart, -1 unsure.
    int touch_by_bounds(const btCollisionObject& volume, const btCollisionObject& other);
    btAlignedObjectArray<const btDbvtNode*> node_stack;  // scratch of touch_by_bounds
    btAlignedObjectArray<int> near_parts;
    void free_probe(detail::TriggerProbe& p);
    // Frees the probes of an entry (its object goes) or those unused this step.
    void drop_probes(uint64_t entry_id);
    void drop_idle_probes();

    uint32_t move_controller(CharacterController& cc, const glm::vec3& displacement);
    glm::vec3 gravity{0.0f, PhysicsTunables::gravity_y, 0.0f};
};

}  // namespace aranea::physics
