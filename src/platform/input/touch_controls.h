// The two on-screen axis controls: the movement stick "Joystick" (lower left) and the look pad
// "Touchpad" (right side). Fingers, the mouse, keys and gamepad sticks all feed these two axis
// pairs (-1..1, x right, y up). Pure model: no device access, so it runs headless.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include <glm/glm.hpp>

namespace aranea::input {

struct TouchTunables {
    static constexpr float stick_radius = 0.13f;     // area heights: knob travel for a full axis
    static constexpr float stick_margin = 0.07f;     // area heights: base edge to the area's left and bottom
    static constexpr float knob_radius = 0.055f;     // area heights: drawn knob
    static constexpr float stick_zone_width = 0.4f;  // area widths: a touch starting left of this...
    static constexpr float stick_zone_top = 0.35f;   // area heights: ...and below this takes the stick
    static constexpr float pad_left = 0.5f;          // area widths: the look pad spans from here rightwards
    static constexpr float pad_full_speed = 1.5f;    // screen heights per second of finger travel for axis 1
    static constexpr float mouse_full_speed = 1.0f;  // screen heights per second of mouse travel for axis 1
    static constexpr float min_frame = 1.0f / 240;   // s: shortest frame a speed is measured over
    static constexpr float max_frame = 0.1f;         // s: longest frame a speed is measured over
};

// A screen rectangle in pixels, origin top left, y down.
struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

class TouchControls {
public:
    static constexpr int64_t mouse_finger = -1;  // the left mouse button acts as this finger

    // Screen size in pixels; the layout follows it.
    void set_screen(int width, int height);
    // The controls lie inside the largest centred area of this width/height shape, where the
    // match screen is drawn; 0 lays them out over the whole screen. A touch in a bar beside or
    // under the area still reaches the control next to it.
    void set_fitted_aspect(float aspect) { aspect_ = aspect > 0 ? aspect : 0; }
    // The area the controls are laid out in, in screen pixels.
    ScreenRect area() const;
    // Left-handed layout: the stick on the right, the look pad on the left.
    void set_mirrored(bool on) { mirrored_ = on; }
    bool mirrored() const { return mirrored_; }
    // A touch that starts where this says true (a UI button) is left to the UI.
    void set_blocker(std::function<bool(glm::vec2)> over_ui) { blocker_ = std::move(over_ui); }

    // Fingers in screen pixels. A finger owns the control it went down on until it goes up.
    void touch_down(int64_t id, float x, float y);
    void touch_move(int64_t id, float x, float y);
    void touch_up(int64_t id, float x, float y);
    // Drops every finger (focus lost, scene change).
    void release_all();

    // Per-frame contributions of the other devices (set before update()).
    void set_keyboard_stick(glm::vec2 v) { keys_ = v; }
    void set_gamepad(glm::vec2 left, glm::vec2 right) { pad_left_ = left; pad_right_ = right; }
    // Mouse travel in pixels since the last update, for mouse look.
    void add_mouse_look(glm::vec2 pixels) { mouse_px_ += pixels; }
    // A value held on an axis until changed or cleared (tests, the autoplay bot).
    void set_axis(std::string_view name, float x, float y);
    void clear_axis(std::string_view name);

    // Computes both axes for a frame of dt unscaled seconds and starts a new frame.
    void update(float dt);

    // "Joystick" or "Touchpad"; any other name reads (0, 0).
    glm::vec2 axis(std::string_view name) const;
    glm::vec2 joystick() const { return joystick_; }
    glm::vec2 touchpad() const { return touchpad_; }

    // The on-screen controls hide while a gamepad is in use.
    void set_gamepad_in_use(bool on) { gamepad_in_use_ = on; }
    bool controls_visible() const { return !gamepad_in_use_; }

    // Drawing data for the UI layer, in screen pixels.
    glm::vec2 stick_center() const;
    float stick_radius() const { return TouchTunables::stick_radius * area().h; }
    float knob_radius() const { return TouchTunables::knob_radius * area().h; }
    glm::vec2 knob_position() const;  // follows the stick axis
    bool stick_held() const { return stick_finger_set_; }
    ScreenRect stick_zone() const;
    ScreenRect touchpad_rect() const;
    bool touchpad_held() const { return pad_finger_set_; }

private:
    int w_ = 1280, h_ = 720;
    float aspect_ = 0;
    bool mirrored_ = false;
    std::function<bool(glm::vec2)> blocker_;
    bool stick_finger_set_ = false, pad_finger_set_ = false;
    int64_t stick_finger_ = 0, pad_finger_ = 0;
    glm::vec2 stick_touch_{0.0f};   // stick finger position
    glm::vec2 pad_last_{0.0f};      // pad finger position at its last event
    glm::vec2 pad_px_{0.0f};        // pad finger travel since the last update
    glm::vec2 mouse_px_{0.0f};
    glm::vec2 keys_{0.0f}, pad_left_{0.0f}, pad_right_{0.0f};
    bool has_joy_override_ = false, has_pad_override_ = false;
    glm::vec2 joy_override_{0.0f}, pad_override_{0.0f};
    glm::vec2 joystick_{0.0f}, touchpad_{0.0f};
    bool gamepad_in_use_ = false;
};

}  // namespace aranea::input
