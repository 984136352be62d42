/*
 * Collects a frame's SDL events and turns them into input state for TouchControls, the back key
 * and the world's focus, pause and quit requests. begin_frame() drives it: it clears last frame's
 * presses, passes each polled event to the listeners and then to handle(), publishes the back key,
 * and finally feeds sticks and keys to the controls before updating them. Held keys and controller
 * axes persist between frames, while presses last for one.
 */
#include "platform/input/input_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace aranea::input {

namespace {
// The raw range is lopsided: -32768 / 32767 falls just below -1, so the clamp trims it.
float stick_value(Sint16 raw) { return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f); }

// Radial dead zone, rescaled so the edge of the zone reads 0 and full tilt reads 1.
glm::vec2 dead_zone(glm::vec2 v) {
    // With a zone of 0.2, a length of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5 in the same direction.
    // Corners can be longer than 1 and are capped. The early return also keeps a zero vector out
    // of the division.
    float len = glm::length(v);
    const float dz = InputTunables::gamepad_dead_zone;
    if (len <= dz) return glm::vec2(0.0f);
    float scaled = std::min(1.0f, (len - dz) / (1.0f - dz));
    return v / len * scaled;
}
}  // namespace

// Device state kept out of the header so that its users need no SDL types. Controllers and their
// axes are keyed by joystick instance id, and active_pad is the id whose sticks are read, or -1
// for none.
struct InputSystem::Devices {
    bool sdl = false;
    bool own_subsystem = false;
    std::set<SDL_Keycode> held, pressed;
    std::set<int> pad_pressed;
    std::map<SDL_JoystickID, SDL_GameController*> open;
    std::map<SDL_JoystickID, std::array<float, SDL_CONTROLLER_AXIS_MAX>> axes;
    SDL_JoystickID active_pad = -1;
    bool mouse_look = false;
    std::vector<std::function<void(const void*)>> listeners;

    // Opposite keys cancel to 0, and a diagonal gives (1, 1), not a unit vector.
    glm::vec2 keyboard_stick() const {
        auto down = [&](SDL_Keycode a, SDL_Keycode b) { return held.count(a) || held.count(b); };
        glm::vec2 v{0.0f};
        if (down(SDLK_a, SDLK_LEFT)) v.x -= 1;
        if (down(SDLK_d, SDLK_RIGHT)) v.x += 1;
        if (down(SDLK_w, SDLK_UP)) v.y += 1;
        if (down(SDLK_s, SDLK_DOWN)) v.y -= 1;
        return v;
    }
};

// The screen size is set at once so that touches injected before the first frame meet the right
// layout. A failed controller init is just logged: sdl stays true, and begin_frame() still polls
// if the event subsystem is up.
InputSystem::InputSystem(InputOptions options) : dev_(std::make_unique<Devices>()) {
    controls_.set_screen(core::Device::screen_width(), core::Device::screen_height());
    if (!options.read_sdl_events) return;
    dev_->sdl = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0) {
        dev_->own_subsystem = true;
    } else {
        core::log_warning("input", std::string("no game controller support: ") + SDL_GetError());
    }
}

// Controllers are closed before their subsystem quits, and the subsystem is released only if this
// object's own init succeeded.
InputSystem::~InputSystem() {
    for (auto& [id, c] : dev_->open) SDL_GameControllerClose(c);
    if (dev_->mouse_look && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (dev_->own_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// A name SDL does not know maps to SDLK_UNKNOWN and reads as not held.
bool InputSystem::key_held(std::string_view name) const {
    SDL_Keycode k = SDL_GetKeyFromName(std::string(name).c_str());
    return k != SDLK_UNKNOWN && dev_->held.count(k);
}

bool InputSystem::key_pressed(std::string_view name) const {
    SDL_Keycode k = SDL_GetKeyFromName(std::string(name).c_str());
    return k != SDLK_UNKNOWN && dev_->pressed.count(k);
}

bool InputSystem::gamepad_pressed(std::string_view name) const {
    SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(std::string(name).c_str());
    return b != SDL_CONTROLLER_BUTTON_INVALID && dev_->pad_pressed.count(int(b));
}

// The flag is stored even without a video subsystem; the pointer is captured only when one is
// running.
void InputSystem::set_mouse_look(bool on) {
    dev_->mouse_look = on;
    if (dev_->sdl && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

// Listeners run in the order they were added. One must not add another from inside its call,
// because begin_frame() is looping over this vector then.
void InputSystem::add_raw_event_listener(std::function<void(const void*)> fn) {
    dev_->listeners.push_back(std::move(fn));
}

void InputSystem::handle(const void* raw, core::World& world) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    Devices& d = *dev_;
    const float sw = float(core::Device::screen_width()), sh = float(core::Device::screen_height());
    switch (e.type) {
    case SDL_QUIT:
        world.request_quit();
        break;
    case SDL_KEYDOWN:
        // Auto-repeat must not count as a new press. A key that goes down and up within one frame
        // still shows in pressed, though it has already left held.
        if (!e.key.repeat) {
            d.pressed.insert(e.key.keysym.sym);
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) back_pending_ = true;
        }
        d.held.insert(e.key.keysym.sym);
        break;
    case SDL_KEYUP:
        d.held.erase(e.key.keysym.sym);
        break;
    case SDL_FINGERDOWN:
        controls_.set_gamepad_in_use(false);
        // SDL gives finger positions as fractions of the window: 0.25 on a 1280 pixel wide screen
        // is 320.
        controls_.touch_down(int64_t(e.tfinger.fingerId), e.tfinger.x * sw, e.tfinger.y * sh);
        break;
    case SDL_FINGERMOTION:
        controls_.touch_move(int64_t(e.tfinger.fingerId), e.tfinger.x * sw, e.tfinger.y * sh);
        break;
    case SDL_FINGERUP:
        controls_.touch_up(int64_t(e.tfinger.fingerId), e.tfinger.x * sw, e.tfinger.y * sh);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry it
        controls_.set_gamepad_in_use(false);
        if (e.button.button == SDL_BUTTON_LEFT && !d.mouse_look)
            controls_.touch_down(TouchControls::mouse_finger, float(e.button.x), float(e.button.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // Passed on even during mouse look, so a press begun before the mode was switched on still
        // lets go of its control. For a finger that owns nothing it has no effect.
        if (e.button.button == SDL_BUTTON_LEFT)
            controls_.touch_up(TouchControls::mouse_finger, float(e.button.x), float(e.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        if (e.motion.state & SDL_BUTTON_LMASK)
            controls_.touch_move(TouchControls::mouse_finger, float(e.motion.x), float(e.motion.y));
        // Right-button drag (or the captured pointer) is mouse look.
        if (d.mouse_look || (e.motion.state & SDL_BUTTON_RMASK))
            controls_.add_mouse_look({float(e.motion.xrel), float(e.motion.yrel)});
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // On arrival, which is a device index; in the removal and input events it is the instance
        // id. The map therefore takes its key from the opened joystick.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
            SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            d.open[id] = c;
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        SDL_JoystickID id = e.cdevice.which;
        if (auto it = d.open.find(id); it != d.open.end()) {
            SDL_GameControllerClose(it->second);
            d.open.erase(it);
        }
        d.axes.erase(id);
        // Without an active pad begin_frame() feeds zero sticks, so the last tilt does not go on
        // steering.
        if (d.active_pad == id) {
            d.active_pad = -1;
            controls_.set_gamepad_in_use(false);
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // SDL reports an axis only when it changes, so the values are kept. A new entry starts
        // with zeros.
        auto& a = d.axes[e.caxis.which];
        if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX) a[e.caxis.axis] = stick_value(e.caxis.value);
        // Stick drift inside the dead zone must not claim the active pad or hide the on-screen
        // controls.
        if (std::fabs(stick_value(e.caxis.value)) > InputTunables::gamepad_dead_zone) {
            d.active_pad = e.caxis.which;
            controls_.set_gamepad_in_use(true);
        }
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
        d.pad_pressed.insert(e.cbutton.button);
        d.active_pad = e.cbutton.which;
        controls_.set_gamepad_in_use(true);
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) back_pending_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Key and finger releases may never arrive once focus is gone, so both are dropped
            // here; otherwise a key could stay held after the return.
            controls_.release_all();
            d.held.clear();
            world.set_application_focus(false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            world.set_application_focus(true);
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        controls_.release_all();
        d.held.clear();
        world.set_application_paused(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        world.set_application_paused(false);
        break;
    default:
        break;
    }
}

void InputSystem::begin_frame(core::World& world) {
    Devices& d = *dev_;
    // Cleared before polling, so these sets describe exactly the events read in this frame.
    d.pressed.clear();
    d.pad_pressed.clear();
    // Set ahead of the events, so touches are tested against the current layout after a resize or
    // rotation.
    controls_.set_screen(core::Device::screen_width(), core::Device::screen_height());
    if (d.sdl && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            for (auto& l : d.listeners) l(&e);
            handle(&e, world);
        }
    }
    // Covers both polled presses and an earlier inject_back(). Resetting the flag makes the press
    // last one frame.
    core::Device::set_back_pressed(back_pending_);
    back_pending_ = false;

    glm::vec2 left{0.0f}, right{0.0f};
    if (auto it = d.axes.find(d.active_pad); it != d.axes.end()) {
        const auto& a = it->second;
        // Controller y grows downwards; the axes grow upwards.
        left = dead_zone({a[SDL_CONTROLLER_AXIS_LEFTX], -a[SDL_CONTROLLER_AXIS_LEFTY]});
        right = dead_zone({a[SDL_CONTROLLER_AXIS_RIGHTX], -a[SDL_CONTROLLER_AXIS_RIGHTY]});
    }
    // Sent every frame, zeros included, since the controls keep the last value they were given.
    // update() comes last so that it sees this frame's events, sticks and keys.
    controls_.set_gamepad(left, right);
    controls_.set_keyboard_stick(d.keyboard_stick());
    controls_.update(world.time().unscaled_delta());
}

}  // namespace aranea::input
