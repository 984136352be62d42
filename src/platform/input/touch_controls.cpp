/*
 * Models a movement stick and a look pad and sums fingers, mouse, keys, gamepad and held overrides
 * into two axis pairs. Touch calls assign a finger to a control and record its position or travel;
 * update() then converts that into axis values and clears the travel. The layout is worked out
 * from screen size, aspect and mirroring at each query, so a change takes effect at once.
 */
#include "platform/input/touch_controls.h"

#include <algorithm>

#include "platform/core/log.h"

namespace aranea::input {

namespace {
glm::vec2 clamp_axes(glm::vec2 v) { return glm::clamp(v, glm::vec2(-1.0f), glm::vec2(1.0f)); }
bool is_joystick(std::string_view n) { return n == "Joystick"; }
bool is_touchpad(std::string_view n) { return n == "Touchpad"; }
}  // namespace

void TouchControls::set_screen(int width, int height) {
    // At least 1, because the sizes serve as divisors.
    w_ = std::max(1, width);
    h_ = std::max(1, height);
}

ScreenRect TouchControls::area() const {
    const float w = float(w_), h = float(h_);
    if (aspect_ <= 0) return {0, 0, w, h};
    // Wider than the shape gives side bars: 2400x1080 at 16:9 yields a 1920 wide area starting at
    // x = 240. Otherwise the bars lie above and below.
    if (w / h > aspect_) return {(w - h * aspect_) / 2, 0, h * aspect_, h};
    return {0, (h - w / aspect_) / 2, w, w / aspect_};
}

glm::vec2 TouchControls::stick_center() const {
    const ScreenRect a = area();
    // At an area height of 720 this is 0.2 * 720 = 144, so the centre sits 144 px from the side
    // and bottom edges.
    const float off = (TouchTunables::stick_margin + TouchTunables::stick_radius) * a.h;
    return {mirrored_ ? a.x + a.w - off : a.x + off, a.y + a.h - off};
}

// The zones reach out to the screen's edges so the bars around the area are not dead.
ScreenRect TouchControls::stick_zone() const {
    const ScreenRect a = area();
    const float top = a.y + TouchTunables::stick_zone_top * a.h;
    const float inner = TouchTunables::stick_zone_width * a.w;
    // a.x is the bar's width, equal on both sides, so adding it reaches the screen edge in either
    // layout.
    const float width = a.x + inner;
    return {mirrored_ ? a.x + a.w - inner : 0.0f, top, width, float(h_) - top};
}

ScreenRect TouchControls::touchpad_rect() const {
    const ScreenRect a = area();
    const float inner = (1 - TouchTunables::pad_left) * a.w;
    const float width = a.x + inner;
    return {mirrored_ ? 0.0f : a.x + a.w - inner, 0.0f, width, float(h_)};
}

glm::vec2 TouchControls::knob_position() const {
    // Screen y grows downwards, the axis upwards.
    return stick_center() + glm::vec2(joystick_.x, -joystick_.y) * stick_radius();
}

void TouchControls::touch_down(int64_t id, float x, float y) {
    const glm::vec2 p{x, y};
    // A repeated down for a finger that already owns a control counts as a move, so ownership
    // stays put.
    if ((stick_finger_set_ && stick_finger_ == id) || (pad_finger_set_ && pad_finger_ == id)) {
        touch_move(id, x, y);
        return;
    }
    // Asked only when a touch starts; a drag that later passes over a button keeps its control.
    if (blocker_ && blocker_(p)) return;
    if (!stick_finger_set_ && stick_zone().contains(p)) {
        stick_finger_set_ = true;
        stick_finger_ = id;
        stick_touch_ = p;
    } else if (!pad_finger_set_ && touchpad_rect().contains(p)) {
        pad_finger_set_ = true;
        pad_finger_ = id;
        pad_last_ = p;
    }
}

void TouchControls::touch_move(int64_t id, float x, float y) {
    const glm::vec2 p{x, y};
    if (stick_finger_set_ && stick_finger_ == id) stick_touch_ = p;
    if (pad_finger_set_ && pad_finger_ == id) {
        // Travel adds up over several events per frame, whereas the stick needs just the latest
        // position.
        pad_px_ += p - pad_last_;
        pad_last_ = p;
    }
}

void TouchControls::touch_up(int64_t id, float x, float y) {
    // The last stretch of travel before the release still counts.
    touch_move(id, x, y);
    if (stick_finger_set_ && stick_finger_ == id) stick_finger_set_ = false;
    if (pad_finger_set_ && pad_finger_ == id) pad_finger_set_ = false;
}

void TouchControls::release_all() {
    stick_finger_set_ = pad_finger_set_ = false;
    pad_px_ = mouse_px_ = glm::vec2(0.0f);
}

void TouchControls::set_axis(std::string_view name, float x, float y) {
    const glm::vec2 v = clamp_axes({x, y});
    if (is_joystick(name)) {
        has_joy_override_ = true;
        joy_override_ = v;
    } else if (is_touchpad(name)) {
        has_pad_override_ = true;
        pad_override_ = v;
    } else {
        core::log_warning("touch controls", "no axis named \"" + std::string(name) + "\"");
    }
}

void TouchControls::clear_axis(std::string_view name) {
    if (is_joystick(name)) has_joy_override_ = false;
    if (is_touchpad(name)) has_pad_override_ = false;
}

// On a 720 px high screen, 18 px of pad travel in 1/60 s is 1080 px/s, which equals 1.5 * 720 and
// reads as 1. The lower frame bound also prevents a division by zero.
void TouchControls::update(float dt) {
    const float frame = std::clamp(dt, TouchTunables::min_frame, TouchTunables::max_frame);
    const float height = float(h_);

    glm::vec2 stick{0.0f};
    if (stick_finger_set_) {
        glm::vec2 off = (stick_touch_ - stick_center()) / stick_radius();
        // A finger beyond the radius keeps its direction at full deflection.
        if (glm::length(off) > 1.0f) off = glm::normalize(off);
        stick = {off.x, -off.y};
    }
    glm::vec2 joy = stick + keys_ + pad_left_;
    if (has_joy_override_) joy += joy_override_;
    joystick_ = clamp_axes(joy);

    // The pad reports finger speed, so a slow frame and a fast frame turn the view alike.
    const glm::vec2 pad_speed = glm::vec2(pad_px_.x, -pad_px_.y) / frame;
    const glm::vec2 mouse_speed = glm::vec2(mouse_px_.x, -mouse_px_.y) / frame;
    glm::vec2 look = pad_speed / (TouchTunables::pad_full_speed * height) +
                     mouse_speed / (TouchTunables::mouse_full_speed * height) + pad_right_;
    if (has_pad_override_) look += pad_override_;
    touchpad_ = clamp_axes(look);

    // Cleared so that no travel is counted in two frames.
    pad_px_ = mouse_px_ = glm::vec2(0.0f);
}

glm::vec2 TouchControls::axis(std::string_view name) const {
    if (is_joystick(name)) return joystick_;
    if (is_touchpad(name)) return touchpad_;
    return glm::vec2(0.0f);
}

}  // namespace aranea::input
