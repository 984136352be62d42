// The soldier's sight in a real window: raised, its ring blacks out all but the circle.
#include <gtest/gtest.h>

#include "models/soldier_model.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/render/gl_fixture.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"

using namespace aranea;

namespace {

class SightWindow : public test::GlTest {};

TEST_F(SightWindow, TheRaisedSightShowsItsRingAndTheLoweredOneACrosshair) {
    models::SoldierModel s = models::build_soldier(*world);
    s.camara->get<render::Camera>()->background = {0.6f, 0.7f, 0.9f, 1};   // a bright sky
    // A pale wall ahead fills the view.
    core::Object* wall = world->create("Wall");
    wall->add<render::MeshRenderer>(render::shapes::box({60, 60, 1}),
                                    std::make_shared<render::Material>(render::Color(0.9f, 0.9f, 0.85f, 1), false));
    wall->transform().set_position(s.camara->transform().position() + s.camara->transform().forward() * 20.0f);
    auto* ring = s.p_mira->get<render::MeshRenderer>();
    // Arms and rifle stay out of the corners we look at.
    s.soldado2->set_active(false);
    s.cuerpo->set_active(false);

    ring->set_enabled(true);
    world->tick(0.02f);
    auto p = frame();
    const int w = p.w, h = p.h;
    for (glm::ivec2 c : {glm::ivec2(10, 10), glm::ivec2(w - 20, 10), glm::ivec2(10, h - 20), glm::ivec2(w - 20, h - 20)})
        EXPECT_LT(test::luminance(p.mean(c.x, c.y, 10, 10)), 0.05f) << "the ring covers the corner " << c.x << "," << c.y;
    EXPECT_GT(test::luminance(p.mean(w / 2 + 20, h / 2 + 20, 8, 8)), 0.6f) << "the circle shows the wall";

    ring->set_enabled(false);
    world->tick(0.02f);
    p = frame();
    EXPECT_GT(test::luminance(p.mean(10, 10, 10, 10)), 0.6f) << "sight down: the whole view";
    // The crosshair's light ticks sit just off the centre, on their dark rims.
    int marks = 0;
    for (int y = h / 2 - 30; y < h / 2 + 30; ++y)
        for (int x = w / 2 - 30; x < w / 2 + 30; ++x) marks += test::luminance(p.at(x, y)) < 0.3f;
    EXPECT_GT(marks, 10) << "a crosshair's rim shows against the wall";
}

}  // namespace
