// The match screen's touch stick as a thumb meets it: where it is drawn is where it is sensed,
// at every screen size.
#include "platform/ui/rect_transform.h"
#include "scenes/local/local_fixture.h"

using namespace aranea;

namespace {

struct ScreenCase {
    int w, h;
};

class StickOnScreen : public testing_local::LocalScene, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // Centre (pixels, y down as touches come) and radius of a drawn disc.
    glm::vec2 drawn_centre(const char* name) {
        render::Rect r = find(name)->get<ui::RectTransform>()->screen_rect();
        return {r.x + r.width / 2, float(GetParam().h) - (r.y + r.height / 2)};
    }
    float drawn_radius(const char* name) { return find(name)->get<ui::RectTransform>()->screen_rect().width / 2; }
};

TEST_P(StickOnScreen, DrawnWhereSensedAndAThumbOnItsCentreStandsStill) {
    const ScreenCase c = GetParam();
    core::Device::set_screen_size(c.w, c.h);
    start_match(1, 1);
    calm_spiders();
    tick(3);
    const input::TouchControls& tc = input_->controls();
    const glm::vec2 centre = drawn_centre("mando_base");
    EXPECT_NEAR(centre.x, tc.stick_center().x, 1.0f);
    EXPECT_NEAR(centre.y, tc.stick_center().y, 1.0f);
    EXPECT_NEAR(drawn_radius("mando_base"), tc.stick_radius(), 1.0f);
    EXPECT_NEAR(glm::distance(drawn_centre("mando_pomo"), centre), 0.0f, 1.0f) << "the knob rests on the centre";

    // A thumb on the drawn centre: no walk.
    const glm::vec3 before = player()->transform().position();
    input_->inject_touch_down(1, centre.x, centre.y);
    tick(30);
    EXPECT_NEAR(glm::length(input_->axis("Joystick")), 0.0f, 0.02f);
    EXPECT_LT(glm::distance(glm::vec2(before.x, before.z),
                            glm::vec2(player()->transform().position().x, player()->transform().position().z)),
              0.05f);
    // Slid to the drawn rim on the right: full right, and the knob is drawn under the thumb.
    const glm::vec2 rim = centre + glm::vec2(drawn_radius("mando_base"), 0);
    input_->inject_touch_move(1, rim.x, rim.y);
    tick(2);
    EXPECT_NEAR(input_->axis("Joystick").x, 1.0f, 0.02f);
    EXPECT_NEAR(input_->axis("Joystick").y, 0.0f, 0.02f);
    EXPECT_NEAR(glm::distance(drawn_centre("mando_pomo"), rim), 0.0f, 1.5f);
    input_->inject_touch_up(1, rim.x, rim.y);
    tick(2);
}

INSTANTIATE_TEST_SUITE_P(Screens, StickOnScreen,
                         ::testing::Values(ScreenCase{1280, 720}, ScreenCase{800, 480}, ScreenCase{1024, 768},
                                           ScreenCase{2560, 1080}, ScreenCase{1920, 1200}));

}  // namespace
