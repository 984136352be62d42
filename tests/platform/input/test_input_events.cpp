// Keyboard, mouse, finger and game-controller events pushed through SDL (dummy video driver)
// feed the same two axes and the back key.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/core/device.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"

using namespace aranea;
using input::InputSystem;

namespace {

// Fixture for tests that push synthetic events into SDL's queue and then tick the world, which
// makes the input system drain them. Pushing alone changes nothing the tests can observe; each
// group of events needs a frame() before its effect is checked.
class Events : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must be set before SDL_Init, which picks the video driver; the dummy one needs no
        // display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override {
        // Device state is static and outlives a test, so it is reset before each one. The 1000 by
        // 600 size must match the divisors in finger().
        core::Device::reset_for_tests();
        core::Device::set_screen_size(1000, 600);
        // The event queue is shared by the whole suite, so events left by start-up or an earlier
        // test are dropped before the input system sees them.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        input = world.add_system<InputSystem>();
        frame();
    }
    void frame(float dt = 0.02f) { world.tick(dt); }
    static void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on error, so only 1 will do.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Takes a tilt from -1 to 1 and scales it to SDL's signed 16-bit range: 0.1 becomes 3276, and
    // -1 becomes -32767. The default joystick id belongs to no opened device.
    static void pad_axis(SDL_GameControllerAxis a, float v, SDL_JoystickID which = 3) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = which;
        e.caxis.axis = Uint8(a);
        e.caxis.value = Sint16(v * 32767);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Takes screen pixels, but SDL reports fingers as fractions of the window: (900, 100) is sent
    // as (0.9, 0.167).
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x / 1000.0f;  // normalised to the window
        e.tfinger.y = y / 600.0f;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The which field names the source mouse; SDL_TOUCH_MOUSEID there marks an event that SDL made
    // from a finger.
    static void mouse_button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Position and relative travel are passed separately and are not checked against each other;
    // state is the mask of buttons held during the motion.
    static void mouse_motion(int x, int y, int dx, int dy, Uint32 state, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.state = state;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    core::World world;
    InputSystem* input = nullptr;
};

// Axis values are y up. Two perpendicular keys give (1, 1), not scaled to unit length, and
// opposite keys cancel to zero.
TEST_F(Events, KeysDriveTheJoystick) {
    struct Case {
        std::vector<SDL_Keycode> keys;
        glm::vec2 axis;
    } cases[] = {
        {{SDLK_w}, {0, 1}},          {{SDLK_s}, {0, -1}},      {{SDLK_a}, {-1, 0}},
        {{SDLK_d}, {1, 0}},          {{SDLK_UP}, {0, 1}},      {{SDLK_LEFT}, {-1, 0}},
        {{SDLK_w, SDLK_d}, {1, 1}},  {{SDLK_a, SDLK_d}, {0, 0}}, {{SDLK_DOWN, SDLK_RIGHT}, {1, -1}},
    };
    for (const auto& c : cases) {
        for (auto k : c.keys) key(k, true);
        frame();
        EXPECT_EQ(input->axis("Joystick"), c.axis) << c.keys.size();
        frame();  // held keys keep acting without new events
        EXPECT_EQ(input->axis("Joystick"), c.axis);
        // Releasing the keys returns the axis to zero, which also gives the next case a clean
        // start.
        for (auto k : c.keys) key(k, false);
        frame();
        EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
    }
    EXPECT_TRUE(input->controls_visible());
}

TEST_F(Events, GamepadSticksFeedBothAxesAndHideTheControls) {
    pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.0f);
    // SDL's stick y grows downwards, so -1 here has to read as +1 on the y-up Touchpad axis.
    pad_axis(SDL_CONTROLLER_AXIS_RIGHTY, -1.0f);  // stick pushed up looks up
    frame();
    EXPECT_NEAR(input->axis("Joystick").x, 1.0f, 1e-3);
    EXPECT_NEAR(input->axis("Joystick").y, 0.0f, 1e-3);
    EXPECT_NEAR(input->axis("Touchpad").y, 1.0f, 1e-3);
    EXPECT_FALSE(input->controls_visible());
    // A resting stick's drift stays inside the dead zone.
    pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.1f);
    // Both readings, 0.1 and -0.15, must come out as exactly zero, not merely small.
    pad_axis(SDL_CONTROLLER_AXIS_RIGHTY, -0.15f);
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
    EXPECT_EQ(input->axis("Touchpad"), glm::vec2(0.0f));
    // Half tilt reads between rest and full.
    pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.6f);  // down on the pad: backwards
    frame();
    // The range leaves room for the dead zone and response curve: a raw 0.6 may be rescaled, but
    // must be neither near rest nor near full tilt.
    EXPECT_LT(input->axis("Joystick").y, -0.3f);
    EXPECT_GT(input->axis("Joystick").y, -0.8f);
    // Touching the screen brings the controls back.
    finger(SDL_FINGERDOWN, 1, 900, 100);
    frame();
    EXPECT_TRUE(input->controls_visible());
}

// The controls work in pixels while SDL sends fractions, so this checks the conversion back. A
// finger moved up by one stick radius must read as full tilt, y = +1.
TEST_F(Events, FingersReachTheControlsInScreenPixels) {
    const glm::vec2 c = input->controls().stick_center();
    const float r = input->controls().stick_radius();
    finger(SDL_FINGERDOWN, 42, c.x, c.y);
    // The press and the move are handled in one frame, in queue order; the press at the centre
    // claims the stick and the move then tilts it.
    finger(SDL_FINGERMOTION, 42, c.x, c.y - r);
    frame();
    EXPECT_NEAR(input->axis("Joystick").y, 1.0f, 0.01);
    finger(SDL_FINGERUP, 42, c.x, c.y - r);
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
}

TEST_F(Events, MouseActsAsAFingerAndRightDragLooks) {
    const glm::vec2 c = input->controls().stick_center();
    const float r = input->controls().stick_radius();
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, int(c.x), int(c.y));
    // The int casts cut off fractions of a pixel, hence the wider tolerance of 0.02 below.
    mouse_motion(int(c.x - r), int(c.y), int(-r), 0, SDL_BUTTON_LMASK);
    frame();
    EXPECT_NEAR(input->axis("Joystick").x, -1.0f, 0.02);
    mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, int(c.x - r), int(c.y));
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));

    // No right-button press is sent: the button mask in the motion event alone must be enough to
    // turn the view.
    mouse_motion(100, 100, 5, 0, SDL_BUTTON_RMASK);
    frame();
    EXPECT_GT(input->axis("Touchpad").x, 0.0f);
    mouse_motion(105, 100, 5, 0, 0);  // no button: the pointer only moves
    frame();
    EXPECT_EQ(input->axis("Touchpad"), glm::vec2(0.0f));

    // Mouse events made up from fingers are not counted twice.
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, int(c.x), int(c.y), SDL_TOUCH_MOUSEID);
    // If these were counted, the stick would read +1 on x. A real touch already arrives as a
    // finger event, so its mouse copy must have no effect.
    mouse_motion(int(c.x + r), int(c.y), int(r), 0, SDL_BUTTON_LMASK, SDL_TOUCH_MOUSEID);
    frame();
    EXPECT_EQ(input->axis("Joystick"), glm::vec2(0.0f));
}

// The back key is an edge, not a level: it reads true for the one frame in which the key went
// down, then false while it is still held.
TEST_F(Events, EscapeAndAndroidBackAreTheBackKey) {
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        key(k, true);
        frame();
        EXPECT_TRUE(core::Device::back_pressed()) << k;
        EXPECT_TRUE(input->key_pressed(SDL_GetKeyName(k)));
        frame();  // still held, but it went down only once
        EXPECT_FALSE(core::Device::back_pressed()) << k;
        key(k, false);
        frame();
    }
    // An ordinary key must not trigger back, yet it is tracked as held by its SDL key name until
    // its release.
    key(SDLK_q, true);
    frame();
    EXPECT_FALSE(core::Device::back_pressed());
    EXPECT_TRUE(input->key_held("Q"));
    key(SDLK_q, false);
    frame();
    EXPECT_FALSE(input->key_held("Q"));
}

// The listener gets the SDL_Event through a const void pointer and has to cast it back. It counts
// key presses only, so a press and a release of space add up to one.
TEST_F(Events, RawListenersSeeEveryEventAndQuitStopsTheWorld) {
    int seen = 0;
    input->add_raw_event_listener([&](const void* e) {
        if (static_cast<const SDL_Event*>(e)->type == SDL_KEYDOWN) ++seen;
    });
    key(SDLK_SPACE, true);
    key(SDLK_SPACE, false);
    frame();
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(world.quit_requested());
    SDL_Event q{};
    q.type = SDL_QUIT;
    // The quit event takes effect when the next frame drains the queue, and it sets a flag on the
    // world rather than ending the process.
    SDL_PushEvent(&q);
    frame();
    EXPECT_TRUE(world.quit_requested());
}

}  // namespace
