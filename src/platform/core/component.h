// Components: the behaviours on objects, with the engine's hooks, an enabled flag, timed
// sequences and delayed calls.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace aranea::core {

class Object;
class Transform;
class World;

// One collision contact delivered to a dynamic body's components.
struct Contact {
    Object* other = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float impulse = 0;
};

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    // Templates copy their settings, never their run-time bookkeeping.
    Component(const Component& o) : std::enable_shared_from_this<Component>(), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    // A copy with the same settings, for object templates.
    virtual std::shared_ptr<Component> clone() const = 0;

    // Hooks. awake: once, when its object first becomes active in a live scene.
    // start: once, before the first update while enabled. update: every frame.
    // fixed_update: every physics step. late_update: after every update of the frame.
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void late_update() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_trigger_enter(Object& /*other*/) {}
    virtual void on_trigger_exit(Object& /*other*/) {}
    virtual void on_collision(const Contact& /*contact*/) {}
    virtual void on_application_pause(bool /*paused*/) {}
    virtual void on_application_focus(bool /*focused*/) {}

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and its object active in a live scene.
    bool is_active_and_enabled() const;

    Object& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;

    // Starts a timed sequence: it runs at once up to its first wait. Returns its id.
    uint64_t start_sequence(Sequence s);
    void stop_sequence(uint64_t id);
    void stop_all_sequences();
    // Calls fn after delay game seconds (scaled time), unless cancelled or this is destroyed.
    uint64_t invoke(float delay, std::function<void()> fn);
    void cancel_invoke(uint64_t id);
    void cancel_all_invokes();
    bool is_invoking() const;

    std::weak_ptr<Component> weak_self() { return weak_from_this(); }

private:
    friend class Object;
    friend class World;
    friend class ComponentRegistry;
    Object* object_ = nullptr;
    uint64_t order_ = 0;          // attach order, for the world's walking order
    bool listed_ = false;         // in the lookups by type: live, active object, not destroyed
    bool listed_enabled_ = false; // listed and enabled: in the lookups of enabled ones
    bool active_listed_ = false;  // in the frame's list: on_enable delivered, not destroyed
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool enable_delivered_ = false;  // on_enable ran and on_disable has not since
    // Whether the frame's walks have anything to call: start, update, fixed_update or
    // late_update overridden (-1 until first asked; a component's type never changes).
    mutable signed char walked_ = -1;
    bool walked() const;
    void deliver_enable();
    void deliver_disable();
};

// Base of concrete components: supplies clone() from the copy constructor.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;
    std::shared_ptr<Component> clone() const override {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace aranea::core
