// Smooth motion on any display rate: objects that move in physics steps are drawn between
// their last two step poses, by the share of a step the clock has run past the last one.
// Only drawing sees these poses; the simulation never does.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"

namespace aranea::core { class Transform; class World; }

namespace aranea::render {

class SmoothMotion : public core::ComponentOf<SmoothMotion> {
public:
    bool rotation = true;          // also turn smoothly (else only the position is eased)
    float snap_distance = 2.5f;    // m moved in one step above which it is a jump, drawn at once

    // After every physics step: the pose the step left (called by the renderer).
    static void snapshot(core::World& world);
    // Before one drawing: each smoothed object's eased pose for this frame. `fraction` is
    // 0..1 of a step past the last one. No transform is changed.
    static void prepare_drawing(core::World& world, float fraction);
    // After the drawing: matrices are the simulated ones again.
    static void finish_drawing();
    // World matrix to draw t with: the simulated one, shifted like its nearest smoothed
    // ancestor (or itself) for this drawing.
    static glm::mat4 drawn_matrix(const core::Transform& t);
    // Position and rotation to draw t at (cameras).
    static glm::vec3 drawn_position(const core::Transform& t);
    static glm::quat drawn_rotation(const core::Transform& t);

private:
    glm::vec3 prev_pos_{0.0f}, curr_pos_{0.0f};
    glm::quat prev_rot_{1, 0, 0, 0}, curr_rot_{1, 0, 0, 0};
    int steps_ = 0;               // snapshots taken (two are needed to ease)
};

}  // namespace aranea::render
