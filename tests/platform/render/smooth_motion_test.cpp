// Drawing eases what moves in physics steps, without touching what the simulation sees.
#include <gtest/gtest.h>

#include "platform/core/object.h"
#include "platform/core/system.h"
#include "platform/core/world.h"
#include "platform/render/smooth_motion.h"

using namespace aranea;
using render::SmoothMotion;

namespace {

// Moves its object along x by `per_step` each physics step, as the soldier's controller does.
class StepMover : public core::ComponentOf<StepMover> {
public:
    float per_step = 1;
    void fixed_update() override {
        glm::vec3 p = transform().position();
        transform().set_position(p + glm::vec3(per_step, 0, 0));
    }
};

// Takes the step poses after each step, as the window's renderer does.
class Snapshots : public core::System {
public:
    void fixed_step(core::World& w) override { SmoothMotion::snapshot(w); }
};

TEST(SmoothMotion, DrawsBetweenTheLastTwoStepsAndLeavesTheSimulationAlone) {
    core::World world;
    world.add_system<Snapshots>();
    core::Object* body = world.create("Player");
    body->add<SmoothMotion>();
    StepMover* mover = body->add<StepMover>();
    core::Object* eye = world.create("eye", body);
    eye->transform().set_local_position({0, 1.6f, 0});

    world.tick(0.02f);   // first step: x = 1
    world.tick(0.03f);   // second step: x = 2, then half a step of clock left over
    ASSERT_NEAR(world.time().step_fraction(), 0.5f, 1e-3f);
    SmoothMotion::prepare_drawing(world, world.time().step_fraction());
    EXPECT_NEAR(SmoothMotion::drawn_position(eye->transform()).x, 1.5f, 1e-4f) << "children follow";
    EXPECT_NEAR(SmoothMotion::drawn_position(eye->transform()).y, 1.6f, 1e-4f);
    EXPECT_NEAR(SmoothMotion::drawn_matrix(body->transform())[3].x, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(body->transform().position().x, 2.0f) << "the simulation keeps its pose";
    // Just after a step the drawing shows the step before; one whole step later, the last.
    SmoothMotion::prepare_drawing(world, 0.0f);
    EXPECT_NEAR(SmoothMotion::drawn_position(body->transform()).x, 1.0f, 1e-4f);
    SmoothMotion::prepare_drawing(world, 1.0f);
    EXPECT_NEAR(SmoothMotion::drawn_position(body->transform()).x, 2.0f, 1e-4f);
    SmoothMotion::finish_drawing();
    EXPECT_FLOAT_EQ(SmoothMotion::drawn_position(body->transform()).x, 2.0f) << "outside drawings: as simulated";

    // A jump (a teleport) is drawn at once, not slid across the zone.
    mover->per_step = 30;
    world.tick(0.02f);
    SmoothMotion::prepare_drawing(world, 0.0f);
    EXPECT_FLOAT_EQ(SmoothMotion::drawn_position(body->transform()).x, body->transform().position().x);
    SmoothMotion::finish_drawing();
}

}  // namespace
