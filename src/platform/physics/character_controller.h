// The character controller: an upright capsule moved by a displacement per physics step with
// collide-and-slide, step climbing and slope limits. It is also a collider, seen by rays,
// overlaps and triggers like any other, and a moving party for trigger volumes (also when its
// object is moved by hand). It ignores triggers and the colliders of its own object tree,
// stops at bodies without pushing them, and is pushed out of what moves into it.
#pragma once
#include <cstdint>

#include "platform/physics/collider.h"

namespace aranea::physics {

// Where the last move touched something.
enum CollisionFlags : uint32_t {
    collided_none = 0,
    collided_sides = 1,
    collided_above = 2,
    collided_below = 4,
};

struct ControllerTunables {
    static constexpr float radius = 0.4f;         // m
    static constexpr float height = 1.8f;         // m, tip to tip
    static constexpr float step_height = 0.35f;   // m, highest step climbed
    static constexpr float slope_limit = 45.0f;   // degrees, steepest slope walked
    static constexpr float skin_width = 0.02f;    // m, gap kept to surfaces
    static constexpr float min_move = 0.0001f;    // m, shorter moves are dropped
    static constexpr float substep_fraction = 0.5f;  // of the radius, longest sideways sub-move
    static constexpr float vertical_substep_fraction = 0.6f;  // of the half height, longest vertical sub-move
};

class CharacterController : public core::ComponentOf<CharacterController, Collider> {
public:
    CharacterController() = default;
    CharacterController(float radius, float height, const glm::vec3& centre = glm::vec3(0.0f));

    ShapeKind kind() const override { return ShapeKind::capsule; }

    // Capsule along the object's up axis (metres; the object's scale applies: radius by the
    // larger of x and z, height by y). Height never below twice the radius.
    float radius() const { return radius_; }
    void set_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    // Metres; the controller walks up steps up to this height.
    float step_height() const { return step_height_; }
    void set_step_height(float h) { step_height_ = h < 0 ? 0 : h; }
    // Degrees; steeper ground is a wall when walking and slid down when standing on it.
    float slope_limit() const { return slope_limit_; }
    void set_slope_limit(float degrees);
    // Metres kept between the capsule and what it touches.
    float skin_width() const { return skin_width_; }
    void set_skin_width(float w);

    // Moves the object by `displacement` (world metres) as far as the geometry allows,
    // sliding along walls, climbing steps and staying on walkable slopes. Long moves are cut
    // into sub-moves so nothing is passed through. Returns the collision flags of the move.
    // Without a PhysicsWorld (or while inactive) the object moves freely.
    uint32_t move(const glm::vec3& displacement);

    // Standing on walkable ground after the last move.
    bool is_grounded() const { return (flags_ & collided_below) != 0; }
    uint32_t collision_flags() const { return flags_; }
    // World velocity of the last move: distance moved over the step time (m/s).
    glm::vec3 velocity() const { return velocity_; }

private:
    friend class PhysicsWorld;
    float radius_ = ControllerTunables::radius;
    float height_ = ControllerTunables::height;
    float step_height_ = ControllerTunables::step_height;
    float slope_limit_ = ControllerTunables::slope_limit;
    float skin_width_ = ControllerTunables::skin_width;
    uint32_t flags_ = collided_none;
    glm::vec3 velocity_{0.0f};
};

}  // namespace aranea::physics
