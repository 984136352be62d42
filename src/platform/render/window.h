// The game window: an SDL2 window with an OpenGL 3.3 core context, its events and its size.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/status.h"

namespace aranea::render {

struct WindowOptions {
    std::string title = "Aranea";
    int width = 1280, height = 720;   // pixels
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;              // tests: a window that is never shown
};

class Window {
public:
    // Opens the window and its GL context; fails with the reason (no display, no GL 3.3).
    static core::Result<std::unique_ptr<Window>> open(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains the window's event queue: keeps the size (and core::Device's screen size)
    // current and hands every event to the listeners. False once the user closed the window.
    bool pump_events();
    // Takes one event read by someone else (the input system pumps when it runs): size and
    // close requests. Listeners are not called.
    void handle_event(const void* platform_event);
    // Listeners get each raw platform event (an SDL_Event*, for the platform's input and UI
    // backends only). Returns an id for remove_listener.
    int add_listener(std::function<void(const void* platform_event)> fn);
    void remove_listener(int id);

    int width() const;                // drawable size in pixels
    int height() const;
    void set_size(int w, int h);
    void set_fullscreen(bool on);
    bool fullscreen() const;
    void set_title(const std::string& title);
    // Shows the frame drawn since the last call.
    void present();
    bool close_requested() const;
    // Makes its GL context current (one context per window).
    void make_current();
    // The SDL_Window* (platform backends only).
    void* native_handle() const;

private:
    Window();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::render
