// Navigation agent: a component that walks its object over the mesh toward a destination,
// avoiding other agents. The component's enabled flag switches it on and off.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace aranea::nav {

class NavSystem;

class NavAgent : public core::ComponentOf<NavAgent> {
public:
    // Settings (copied to clones); changes apply from the next frame.
    float speed = 3.5f;              // m/s, top speed
    float acceleration = 8.0f;       // m/s², how fast velocity changes
    float angular_speed = 360.0f;    // degrees/s, turning when update_rotation is on
    float stopping_distance = 0.0f;  // m, stops this close to the destination
    float radius = 0.4f;             // m, for avoidance between agents
    float height = 1.8f;             // m
    float base_offset = 0.0f;        // m, object pivot above the mesh surface
    bool update_rotation = false;    // off: the behaviour turns the object itself
    bool avoid_others = true;        // steer around other agents
    float separation = 2.0f;         // weight of the push off nearby agents while avoiding (0: none)

    NavAgent() = default;
    NavAgent(const NavAgent& o);
    ~NavAgent() override;

    // Asks for a path to p (snapped to the mesh). False when disabled, unplaced or p off the mesh.
    bool set_destination(const glm::vec3& p);
    glm::vec3 destination() const { return destination_; }
    // Drops the destination; the agent slows to a halt.
    void reset_path();
    // Speed in m/s, applied from the next frame (the same as writing speed).
    void set_speed(float s) { speed = s; }
    // Next corner of the path (the object's position when there is none).
    glm::vec3 steering_target() const;
    // Distance along the path's known corners to the destination; 0 without a destination.
    float remaining_distance() const;
    // A destination is set and a path to it exists or is being computed.
    bool has_path() const;
    // The path is still being computed.
    bool path_pending() const;
    // The path stops short of the destination (goal unreachable).
    bool path_partial() const;
    glm::vec3 velocity() const;
    // Placed on the mesh (enabled, a mesh exists, and a walkable point was near its object).
    bool is_on_nav_mesh() const { return slot_ >= 0; }
    // Moves the object to p; an enabled agent is placed again there (its path dropped).
    // For objects moved while the agent was disabled, enabling also places it anew.
    bool warp(const glm::vec3& p);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class NavSystem;
    NavSystem* system_ = nullptr;
    int slot_ = -1;  // crowd index when placed
    bool has_destination_ = false;
    float pushed_[6] = {};  // speed, acceleration, radius, height, avoidance, separation last given to the crowd
    unsigned char avoid_pattern_ = 0;  // the crowd's avoidance pattern in use (0 full, 1 busy, 2 crowded)
    float reach_ = 0;                  // agent radii the crowd looks for neighbours within
    bool steer_round_ = true;          // the crowd samples avoidance velocities for it
    glm::vec3 destination_{0.0f};
};

}  // namespace aranea::nav
