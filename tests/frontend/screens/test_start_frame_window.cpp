// The first frame of a windowed start, drawn before any scene is built.
#include <algorithm>

#include "frontend/start_frame.h"
#include "platform/core/files.h"
#include "platform/render/camera.h"
#include "platform/render/gl_fixture.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

using namespace aranea;

namespace {

class StartFrameWindow : public test::GlTest {};

float brightest(const test::Picture& p, int x0, int y0, int w, int h) {
    float best = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) best = std::max(best, test::luminance(p.at(x, y)));
    return best;
}

TEST_F(StartFrameWindow, ShowsTheLoadingLookAndLeavesTheGamesWorldAsItWas) {
    const std::string old_root = core::Package::root();
    core::Package::set_root(ARANEA_ASSET_BUILD);
    ui::UiSystem* ui = world->add_system<ui::UiSystem>(*world, renderer);
    const size_t objects = world->objects().size();
    frontend::StartFrame::show(*renderer, "One Player Game");
    test::Picture p{W, H, {}};
    renderer->read_pixels(0, 0, W, H, p.px);
    EXPECT_EQ(world->objects().size(), objects) << "the frame's objects live in a world of their own";

    // The loading screen's dark panel, its two red squares above the middle and the caption below.
    EXPECT_LT(test::luminance(p.mean(0, 0, 60, 60)), 0.04f);
    EXPECT_LT(test::luminance(p.mean(W - 60, H - 60, 60, 60)), 0.04f);
    for (int cx : {W / 2 - 35, W / 2 + 35}) {
        const glm::vec3 square = p.mean(cx - 8, int(0.55f * H) - 8, 16, 16);
        EXPECT_GT(square.r, 0.15f) << "red, not the panel";
        EXPECT_GT(square.r, 2 * square.g);
    }
    EXPECT_GT(brightest(p, W / 2 - 100, int(0.3f * H) - 10, 200, 20), 0.7f) << "the caption's letters";
    EXPECT_LT(brightest(p, 0, int(0.3f * H) - 10, 60, 20), 0.1f) << "left of the caption: the panel";

    // The game's own UI answers again whether the window is hidden: an opaque panel over the
    // window keeps a camera of the game's world from drawing.
    world->create("Camera")->add<render::Camera>();
    core::Object* canvas = world->create("Canvas");
    canvas->add<ui::Canvas>();
    canvas->add<ui::RectTransform>();
    core::Object* cover = world->create("Cover", canvas);
    cover->add<ui::RectTransform>()->set_stretch();
    cover->add<ui::Image>(nullptr, ui::Color{0.1f, 0.2f, 0.3f, 1});
    (void)frame();
    EXPECT_EQ(renderer->stats().cameras, 0);
    EXPECT_TRUE(ui->covers_screen(W, H));
    core::Package::set_root(old_root);
}

}  // namespace
