#include "app/platform_setup.h"

#include <cstdio>

#include "frame/loading.h"
#include "frontend/start_frame.h"
#include "platform/audio/audio_system.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"
#include "server/ranking/ranking_service.h"
#include "server/ranking/ranking_store.h"

namespace aranea::app {

struct PlatformSetup::Impl {
    bool headless = true;
    std::unique_ptr<render::Window> window;
    render::Renderer* renderer = nullptr;
    std::unique_ptr<ranking_server::RankingService> ranking;
};

PlatformSetup::PlatformSetup() : impl_(std::make_unique<Impl>()) {}
PlatformSetup::~PlatformSetup() = default;

core::Status PlatformSetup::start(core::World& world, const Options& options) {
    Impl& m = *impl_;
    m.headless = options.headless;
    core::Config& config = core::Config::current();

    // A fresh checkout plays every mode on one machine: with no ranking address configured the
    // service runs in-process on loopback, its store in the data directory.
    // A damaged store, a full disk or a read-only directory only costs the ranking: the game
    // starts without it and the menu shows the ranking as unavailable.
    if (config.get("ranking_url").empty()) {
        auto store = ranking_server::open_embedded_store(core::DataDir::path() + "/ranking-service.s3db");
        if (store) {
            ranking_server::ServiceOptions so;
            so.access_log = false;
            so.worker_threads = 2;
            m.ranking = std::make_unique<ranking_server::RankingService>(std::move(store.value()), so);
            auto port = m.ranking->start("127.0.0.1", 0);
            if (port) config.set("ranking_url", "http://127.0.0.1:" + std::to_string(port.value()));
            else core::log_warning("ranking", "embedded service cannot serve (" + port.why() + "); ranking unavailable");
        } else {
            core::log_warning("ranking", "embedded service cannot open its store (" + store.why() + "); ranking unavailable");
        }
    }

    if (!m.headless) {
        render::WindowOptions wo;
        wo.width = options.window_width;
        wo.height = options.window_height;
        auto win = render::Window::open(wo);
        if (!win) {
            core::log_warning("window", win.why() + "; running headless");
            m.headless = true;
            core::Device::set_headless(true);
        } else {
            m.window = std::move(win.value());
        }
    }

    // Input first: it reads the devices before anything of the frame runs.
    input::InputOptions io;
    io.read_sdl_events = !m.headless;
    auto* input = world.add_system<input::InputSystem>(io);
    world.add_system<http::Client>();
    world.add_system<physics::PhysicsWorld>();
    world.add_system<nav::NavSystem>();
    audio::AudioOptions ao;
    ao.backend = m.headless ? audio::AudioBackend::dummy : audio::AudioBackend::device;
    world.add_system<audio::AudioSystem>(ao);

    // The renderer goes in before the UI so the UI's overlay finds it; both draw in render().
    m.renderer = world.add_system<render::Renderer>(m.window.get());
    auto* ui = world.add_system<ui::UiSystem>(world, m.renderer);
    if (m.window) {
        ui->attach_window(*m.window);
        render::Window* w = m.window.get();
        // The input system pumps the event queue; the window and the UI hear every event.
        input->add_raw_event_listener([w, ui](const void* e) {
            w->handle_event(e);
            ui->handle_platform_event(e);
        });
        // The player sees the game before the scene is built: Local's zone took as long to
        // build and draw as the window took to open.
        const char* caption = frame::Loading::caption_for(options.scene);
        frontend::StartFrame::show(*m.renderer, caption ? caption : "");
    }
    return core::Status::ok();
}

bool PlatformSetup::pump(core::World&) {
    return !(impl_->window && impl_->window->close_requested());
}

void PlatformSetup::set_drawing(bool on) {
    if (impl_->renderer) impl_->renderer->set_drawing(on);
}

const render::RenderStats* PlatformSetup::render_stats() const {
    if (!impl_->renderer || impl_->renderer->headless()) return nullptr;
    return &impl_->renderer->stats();
}

core::Status PlatformSetup::screenshot(core::World& world, const std::string& path) {
    if (!impl_->renderer || impl_->renderer->headless())
        return core::Status::fail("--screenshot needs a window; this run is headless");
    return impl_->renderer->screenshot(world, path);
}

void PlatformSetup::stop(core::World&) {
    if (impl_->ranking) impl_->ranking->stop();
}

}  // namespace aranea::app
