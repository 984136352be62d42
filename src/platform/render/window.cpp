#include "platform/render/window.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include <GL/glew.h>
#include <SDL.h>

#include "platform/core/device.h"
#include "platform/core/log.h"

namespace aranea::render {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool close = false;
    bool fullscreen = false;
    int w = 0, h = 0;
    // Ordered by id, and ids only grow, so listeners are called in the order they were added.
    std::map<int, std::function<void(const void*)>> listeners;
    int next_listener = 1;

    // Asks for the drawable size in pixels, which on a high-DPI display can exceed the window's
    // own size. Both sides are kept at 1 or more, so an aspect ratio never divides by zero.
    void refresh_size() {
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        core::Device::set_screen_size(w, h);
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

// The handler goes first because it holds a pointer to impl_. The context is deleted before the
// window it was made for, and either may be null when open gave up halfway.
Window::~Window() {
    core::Device::set_resolution_handler(nullptr);
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

core::Result<std::unique_ptr<Window>> Window::open(const WindowOptions& o) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return core::Status::fail(std::string("no video: ") + SDL_GetError());
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    // The desktop kind of full screen covers the display without changing its video mode.
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::unique_ptr<Window> win(new Window());
    Impl& d = *win->impl_;
    d.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, o.width), std::max(1, o.height), flags);
    if (!d.window) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return core::Status::fail("no window: " + why);
    }
    d.fullscreen = o.fullscreen;
    d.context = SDL_GL_CreateContext(d.window);
    // Returning from here on drops win, whose destructor releases the window and any context made
    // so far.
    if (!d.context) return core::Status::fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(d.window, d.context);
    // Tells GLEW to load entry points without relying on the old extension string, which a core
    // profile does not provide. It must be set before glewInit, which in turn needs a current
    // context.
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    // A GLX-less display (EGL) reports this although every entry point loaded.
    if (err != GLEW_OK && err != 4 /* GLEW_ERROR_NO_GLX_DISPLAY */)
        return core::Status::fail(std::string("GL entry points: ") +
                                  reinterpret_cast<const char*>(glewGetErrorString(err)));
    // glewInit can leave a GL error behind in a core context; it is drained so that a later check
    // does not blame another call.
    while (glGetError() != GL_NO_ERROR) {}
    // Where the display cannot pace the swap, the game loop's frame cap does.
    if (SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) != 0 && o.vsync)
        core::log_info("window", std::string("no synchronised swap here: ") + SDL_GetError());
    d.refresh_size();
    // A desktop window keeps the size the player gave it; what is drawn and what is touched
    // must both follow that size, so a resolution request only re-reads it.
    core::Device::set_resolution_handler([impl = &d](int, int) { impl->refresh_size(); });
    core::log_info("window", std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                                 " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return win;
}

bool Window::pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Comes before the listeners, so they already see the new size when a resize reaches them.
        handle_event(&e);
        // Copied for each event: a listener added during one is first called for the next, and one
        // removed during it may still get the current event.
        auto copy = impl_->listeners;  // a listener may remove itself
        for (auto& [id, fn] : copy) fn(&e);
    }
    return !impl_->close;
}

void Window::handle_event(const void* platform_event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(platform_event);
    if (e.type == SDL_QUIT) impl_->close = true;
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
        impl_->refresh_size();
}

int Window::add_listener(std::function<void(const void*)> fn) {
    int id = impl_->next_listener++;
    impl_->listeners[id] = std::move(fn);
    return id;
}

// An unknown id is ignored, and ids are not reused, so a stale one cannot remove a newer listener.
void Window::remove_listener(int id) { impl_->listeners.erase(id); }
int Window::width() const { return impl_->w; }
int Window::height() const { return impl_->h; }

// The arguments are in SDL window units, while width and height report drawable pixels, so the two
// can differ on a high-DPI display.
void Window::set_size(int w, int h) {
    SDL_SetWindowSize(impl_->window, std::max(1, w), std::max(1, h));
    impl_->refresh_size();
}

void Window::set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        core::log_warning("window", std::string("full screen switch failed: ") + SDL_GetError());
        // On failure the flag and the size keep describing the mode still in use.
        return;
    }
    impl_->fullscreen = on;
    impl_->refresh_size();
}

bool Window::fullscreen() const { return impl_->fullscreen; }
void Window::set_title(const std::string& t) { SDL_SetWindowTitle(impl_->window, t.c_str()); }
namespace {
// scripts/bench_first_frame times a start to its first frame on screen, not to its exit: the
// wall clock after the first swap goes to the file this names.
void mark_first_present() {
    static bool marked = false;
    if (marked) return;
    marked = true;
    const char* path = std::getenv("ARANEA_FIRST_FRAME_MARK");
    if (!path || !*path) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fclose(f);
    }
}
}  // namespace

void Window::present() {
    SDL_GL_SwapWindow(impl_->window);
    mark_first_present();
}
bool Window::close_requested() const { return impl_->close; }
void Window::make_current() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }
void* Window::native_handle() const { return impl_->window; }

}  // namespace aranea::render
