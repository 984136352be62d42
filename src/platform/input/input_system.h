// Reads the devices once per frame (keyboard, mouse, touch fingers, game controllers) through
// SDL and turns them into the touch controls' two axes and the back key. Without SDL events
// (headless) the same model is driven by the injection calls.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/system.h"
#include "platform/input/touch_controls.h"

namespace aranea::input {

struct InputTunables {
    static constexpr float gamepad_dead_zone = 0.2f;  // stick deflection (0..1) read as rest
};

struct InputOptions {
    bool read_sdl_events = true;  // false: injection only, SDL untouched
};

class InputSystem : public core::System {
public:
    explicit InputSystem(InputOptions options = {});
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    TouchControls& controls() { return controls_; }
    const TouchControls& controls() const { return controls_; }
    // The axis pair of "Joystick" or "Touchpad" for this frame.
    glm::vec2 axis(std::string_view name) const { return controls_.axis(name); }
    bool controls_visible() const { return controls_.controls_visible(); }

    // Injection, the way a finger does it, in screen pixels; takes effect at the next frame.
    void inject_touch_down(int64_t id, float x, float y) { controls_.touch_down(id, x, y); }
    void inject_touch_move(int64_t id, float x, float y) { controls_.touch_move(id, x, y); }
    void inject_touch_up(int64_t id, float x, float y) { controls_.touch_up(id, x, y); }
    // Holds an axis value until changed or cleared.
    void set_axis(std::string_view name, float x, float y) { controls_.set_axis(name, x, y); }
    void clear_axis(std::string_view name) { controls_.clear_axis(name); }
    // The back key goes down at the next frame.
    void inject_back() { back_pending_ = true; }

    // Desktop extras by key name ("Space", "G", "F", "M", "Return"): held now / went down this frame.
    bool key_held(std::string_view name) const;
    bool key_pressed(std::string_view name) const;
    // Game controller buttons by name ("a", "b", "x", "y", "leftshoulder", "rightshoulder",
    // "start", ...), pressed this frame.
    bool gamepad_pressed(std::string_view name) const;
    // Mouse motion turns the view without a button held (desktop play); captures the pointer.
    void set_mouse_look(bool on);

    // Every SDL event read in a frame is handed to these first (window and UI backends); the
    // argument is a const SDL_Event*.
    void add_raw_event_listener(std::function<void(const void* sdl_event)> fn);

    void begin_frame(core::World& world) override;

private:
    void handle(const void* sdl_event, core::World& world);
    struct Devices;
    std::unique_ptr<Devices> dev_;
    TouchControls controls_;
    bool back_pending_ = false;
};

}  // namespace aranea::input
