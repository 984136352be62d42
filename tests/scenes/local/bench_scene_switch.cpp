// Scene switches as a player makes them, headless with every system: the return from a match
// to the menu (pictures and sounds of the menu were decoded on the first visit), and the
// match's start. Each figure is one switch: the build and activation frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/audio/audio_system.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"

using namespace aranea;

namespace {

// One headless world with its systems, kept for the whole run. The constructor loads the menu once
// and lets it run, so later returns to it are not first visits.
struct Game {
    std::filesystem::path dir;
    std::unique_ptr<core::World> world;

    Game() {
        dir = std::filesystem::temp_directory_path() / ("aranea-bench-switch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        core::DataDir::set(dir.string());
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_BUILD);
        core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
        core::Config::current().set("ranking_url", "http://127.0.0.1:9");
        core::Device::set_headless(true);
        core::Device::set_screen_size(1280, 720);
        world = std::make_unique<core::World>(5);
        input::InputOptions io;
        // Keeps events of the real window system out of the measurement.
        io.read_sdl_events = false;
        world->add_system<input::InputSystem>(io);
        world->add_system<http::Client>();
        world->add_system<physics::PhysicsWorld>();
        world->add_system<nav::NavSystem>();
        world->add_system<audio::AudioSystem>(audio::AudioOptions{audio::AudioBackend::dummy});
        world->add_system<ui::UiSystem>(*world, nullptr);
        scenes::register_scenes(*world, scenes::SceneOptions{});
        world->scenes().load_now("Menu");
        run(30);
    }
    ~Game() {
        // The world goes first, while the preferences and the data directory it was set up with
        // still exist.
        world.reset();
        core::Preferences::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world->tick(1.0f / 60.0f);
    }
};

// Built on the first call and shared by both benchmarks. Each calls it ahead of its loop, so the
// set-up is not part of a timed iteration.
Game& game() {
    static Game g;
    return g;
}

void BM_ReturnToMenu(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed: enters the match and runs 30 frames, half a simulated second, so the switch
        // starts from a running scene.
        g.world->scenes().load_now("Local");
        g.run(30);
        state.ResumeTiming();
        g.world->scenes().load_now("Menu");
        // The tick belongs to the figure, since loading alone would leave out the new scene's
        // first frame.
        g.world->tick(1.0f / 60.0f);
    }
}
// Fixes the count at five switches instead of letting the library choose one.
BENCHMARK(BM_ReturnToMenu)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartMatch(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration ended in the match, so the menu has to be brought back, untimed,
        // before the next start can be measured.
        g.world->scenes().load_now("Menu");
        g.run(30);
        state.ResumeTiming();
        g.world->scenes().load_now("Local");
        g.world->tick(1.0f / 60.0f);
    }
}
BENCHMARK(BM_StartMatch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
