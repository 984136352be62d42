// The touch controls model and its injection API, headless (no SDL at all).
#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"

using namespace aranea;
using input::InputSystem;
using input::TouchControls;

namespace {

class Touch : public ::testing::Test {
protected:
    void SetUp() override {
        core::Device::reset_for_tests();
        core::Device::set_screen_size(1000, 600);
        input = world.add_system<InputSystem>(input::InputOptions{false});
        frame();
    }
    void frame(float dt = 0.02f) { world.tick(dt); }
    TouchControls& tc() { return input->controls(); }
    core::World world;
    InputSystem* input = nullptr;
};

TEST_F(Touch, StickReportsTheFingerOffsetOverItsRadius) {
    const glm::vec2 c = tc().stick_center();
    const float r = tc().stick_radius();
    struct Case {
        glm::vec2 offset;  // screen pixels from the stick centre (y down)
        glm::vec2 axis;    // expected axis pair (y up)
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{r, 0}, {1, 0}},
        {{-r / 2, 0}, {-0.5f, 0}},
        {{0, -r / 4}, {0, 0.25f}},
        {{0, r}, {0, -1}},
        {{3 * r, 3 * r}, {0.7071f, -0.7071f}},  // dragged past the rim: full tilt that way
    };
    for (const auto& k : cases) {
        input->inject_touch_down(7, c.x, c.y);
        input->inject_touch_move(7, c.x + k.offset.x, c.y + k.offset.y);
        frame();
        glm::vec2 a = input->axis("Joystick");
        EXPECT_NEAR(a.x, k.axis.x, 1e-3) << k.offset.x << "," << k.offset.y;
        EXPECT_NEAR(a.y, k.axis.y, 1e-3) << k.offset.x << "," << k.offset.y;
        EXPECT_EQ(input->axis("Touchpad"), glm::vec2(0.0f));
        // The knob is drawn where the axis says, inside the base.
        EXPECT_LE(glm::length(tc().knob_position() - c), r + 1e-3f);
        input->inject_touch_up(7, c.x + k.offset.x, c.y + k.offset.y);
        frame();
        EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
    }
}

TEST_F(Touch, StickFollowsItsFingerAndHoldsBetweenMoves) {
    const glm::vec2 c = tc().stick_center();
    const float r = tc().stick_radius();
    input->inject_touch_down(1, c.x, c.y);
    frame();
    input->inject_touch_move(1, c.x + r, c.y);
    frame();
    EXPECT_NEAR(input->axis("Joystick").x, 1.0f, 1e-3);
    frame();
    frame();  // no new event: the stick stays pushed
    EXPECT_NEAR(input->axis("Joystick").x, 1.0f, 1e-3);
    EXPECT_TRUE(tc().stick_held());
    // A second finger landing on the stick does not steal it.
    input->inject_touch_down(2, c.x - r, c.y);
    frame();
    EXPECT_NEAR(input->axis("Joystick").x, 1.0f, 1e-3);
}

TEST_F(Touch, LookPadReportsFingerTravelAsSpeed) {
    const input::ScreenRect pad = tc().touchpad_rect();
    const float x0 = pad.x + pad.w / 2, y0 = pad.h / 2;
    input->inject_touch_down(3, x0, y0);
    frame();
    EXPECT_EQ(input->axis("Touchpad"), glm::vec2(0.0f));  // touching is not turning

    input->inject_touch_move(3, x0 + 4, y0);
    frame();
    const float small = input->axis("Touchpad").x;
    EXPECT_GT(small, 0.0f);
    EXPECT_EQ(input->axis("Touchpad").y, 0.0f);

    input->inject_touch_move(3, x0 + 12, y0);  // twice the travel in one frame
    frame();
    EXPECT_NEAR(input->axis("Touchpad").x, 2 * small, 1e-4);

    frame();  // finger resting: no delta
    EXPECT_EQ(input->axis("Touchpad"), glm::vec2(0.0f));

    input->inject_touch_move(3, x0 + 12, y0 - 4);  // upwards on screen looks up
    frame();
    EXPECT_NEAR(input->axis("Touchpad").y, small, 1e-4);
    EXPECT_EQ(input->axis("Touchpad").x, 0.0f);

    input->inject_touch_move(3, x0 - 500, y0 - 4);  // a flick saturates
    frame();
    EXPECT_FLOAT_EQ(input->axis("Touchpad").x, -1.0f);
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
}

TEST_F(Touch, LookPadSpeedDoesNotDependOnFrameRate) {
    const input::ScreenRect pad = tc().touchpad_rect();
    const float x0 = pad.x + 50, y0 = 300;
    input->inject_touch_down(3, x0, y0);
    frame(0.01f);
    input->inject_touch_move(3, x0 + 3, y0);  // 300 px/s over a 10 ms frame
    frame(0.01f);
    const float fast_frames = input->axis("Touchpad").x;
    input->inject_touch_move(3, x0 + 15, y0);  // 300 px/s over a 40 ms frame
    frame(0.04f);
    EXPECT_NEAR(input->axis("Touchpad").x, fast_frames, 1e-4);
}

TEST_F(Touch, StickAndPadTakeTwoFingersAtOnce) {
    const glm::vec2 c = tc().stick_center();
    const float r = tc().stick_radius();
    const input::ScreenRect pad = tc().touchpad_rect();
    input->inject_touch_down(10, c.x, c.y - r);
    input->inject_touch_down(11, pad.x + 100, 200);
    frame();
    input->inject_touch_move(11, pad.x + 90, 200);
    frame();
    EXPECT_NEAR(input->axis("Joystick").y, 1.0f, 1e-3);
    EXPECT_LT(input->axis("Touchpad").x, 0.0f);
    input->inject_touch_up(10, c.x, c.y - r);
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
    EXPECT_TRUE(tc().touchpad_held());
}

TEST_F(Touch, TouchesOutsideTheControlsOrOnTheUiAreIgnored) {
    // Upper left belongs to neither control.
    input->inject_touch_down(4, 20, 20);
    input->inject_touch_move(4, 200, 200);
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
    EXPECT_FALSE(tc().stick_held());
    EXPECT_FALSE(tc().touchpad_held());
    // A button on the look pad keeps its finger.
    const input::ScreenRect pad = tc().touchpad_rect();
    const glm::vec2 button{pad.x + pad.w - 60, pad.h - 60};
    tc().set_blocker([&](glm::vec2 p) { return glm::length(p - button) < 50; });
    input->inject_touch_down(5, button.x, button.y);
    input->inject_touch_move(5, button.x - 40, button.y);
    frame();
    EXPECT_FALSE(tc().touchpad_held());
    EXPECT_EQ(input->axis("Touchpad"), glm::vec2(0.0f));
}

TEST_F(Touch, HeldAxisValuesAddToTheDevicesAndClamp) {
    input->set_axis("Joystick", 0.25f, -0.5f);
    frame();
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.25f, -0.5f));
    const glm::vec2 c = tc().stick_center();
    input->inject_touch_down(1, c.x + tc().stick_radius(), c.y);
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(1.0f, -0.5f));
    input->set_axis("Touchpad", 3.0f, 0.0f);
    frame();
    EXPECT_EQ(input->axis("Touchpad"), glm::vec2(1.0f, 0.0f));
    input->clear_axis("Joystick");
    input->inject_touch_up(1, c.x, c.y);
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
    EXPECT_EQ(input->axis("Horizontal"), glm::vec2(0.0f));
}

TEST_F(Touch, BackKeyLastsOneFrame) {
    frame();
    EXPECT_FALSE(core::Device::back_pressed());
    input->inject_back();
    frame();
    EXPECT_TRUE(core::Device::back_pressed());
    frame();
    EXPECT_FALSE(core::Device::back_pressed());
}

TEST_F(Touch, LayoutFollowsTheScreen) {
    core::Device::set_screen_size(2400, 1080);
    frame();
    EXPECT_LT(tc().stick_center().x, 2400 * 0.25f);
    EXPECT_GT(tc().stick_center().y, 1080 * 0.6f);
    const input::ScreenRect z = tc().stick_zone();
    const float r = tc().stick_radius();
    // The whole stick base lies in its zone and on the screen.
    EXPECT_TRUE(z.contains(tc().stick_center() - glm::vec2(r - 1, r - 1)));
    EXPECT_TRUE(z.contains(tc().stick_center() + glm::vec2(r - 1, r - 1)));
    const input::ScreenRect pad = tc().touchpad_rect();
    EXPECT_FLOAT_EQ(pad.x + pad.w, 2400.0f);
    EXPECT_GE(pad.x, z.x + z.w);  // the two areas never overlap
}

TEST_F(Touch, AFittedAreaHoldsTheStickAndTheBarsStillSense) {
    struct Shape { int w, h; bool mirrored; };
    for (Shape sh : {Shape{1024, 768, false}, Shape{1024, 768, true}, Shape{2400, 1080, false},
                     Shape{2400, 1080, true}, Shape{1280, 720, false}}) {
        SCOPED_TRACE(std::to_string(sh.w) + "x" + std::to_string(sh.h) + (sh.mirrored ? " mirrored" : ""));
        core::Device::set_screen_size(sh.w, sh.h);
        tc().set_mirrored(sh.mirrored);
        tc().set_fitted_aspect(16.0f / 9.0f);
        frame();
        const input::ScreenRect a = tc().area();
        EXPECT_NEAR(a.w / a.h, 16.0f / 9.0f, 0.01f);
        EXPECT_TRUE(a.w == float(sh.w) || a.h == float(sh.h)) << "the largest such area";
        EXPECT_NEAR(a.x * 2 + a.w, float(sh.w), 0.5f) << "centred";
        EXPECT_NEAR(a.y * 2 + a.h, float(sh.h), 0.5f) << "centred";
        // The base disc lies wholly inside the area, none of it in a bar.
        const glm::vec2 c = tc().stick_center();
        const float r = tc().stick_radius();
        EXPECT_GE(c.x - r, a.x);
        EXPECT_LE(c.x + r, a.x + a.w);
        EXPECT_GE(c.y - r, a.y);
        EXPECT_LE(c.y + r, a.y + a.h);
        EXPECT_NEAR(r, input::TouchTunables::stick_radius * a.h, 0.01f);
        // The zones reach the screen's edges: a thumb in the bar beside or under the area still
        // takes the stick, the other bar still turns the view, and the two never overlap.
        const input::ScreenRect z = tc().stick_zone(), pad = tc().touchpad_rect();
        const float stick_edge = sh.mirrored ? float(sh.w) - 1 : 0.0f;
        const float pad_edge = sh.mirrored ? 0.0f : float(sh.w) - 1;
        EXPECT_TRUE(z.contains({stick_edge, float(sh.h) - 1}));
        EXPECT_TRUE(pad.contains({pad_edge, 0}));
        EXPECT_TRUE(z.contains(c));
        if (sh.mirrored) EXPECT_LE(pad.x + pad.w, z.x);
        else EXPECT_GE(pad.x, z.x + z.w);
        // A finger on the drawn centre stands still; on the drawn rim it is full tilt.
        tc().touch_down(7, c.x, c.y);
        frame();
        EXPECT_NEAR(glm::length(tc().joystick()), 0.0f, 1e-4f);
        tc().touch_move(7, c.x + r, c.y);
        frame();
        EXPECT_NEAR(tc().joystick().x, 1.0f, 1e-4f);
        tc().touch_up(7, c.x + r, c.y);
        frame();
    }
    // Without a fitted shape the whole screen is the area, as in the menus.
    tc().set_mirrored(false);
    tc().set_fitted_aspect(0);
    core::Device::set_screen_size(1024, 768);
    frame();
    EXPECT_FLOAT_EQ(tc().area().h, 768.0f);
    EXPECT_FLOAT_EQ(tc().area().w, 1024.0f);
}

}  // namespace
