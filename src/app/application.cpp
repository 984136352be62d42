#include "app/application.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/bench_stats.h"
#include "ads/game_adverts.h"
#include "app/platform_setup.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "scenes/scenes.h"

namespace aranea::app {
namespace {

std::string find_assets(const Options& o) {
    if (!o.assets_dir.empty()) return o.assets_dir;
    if (const char* env = std::getenv("ARANEA_ASSETS")) return env;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path() / "assets";
        if (std::filesystem::is_directory(beside, ec)) return beside.string();
    }
    return "assets";
}

uint64_t clock_seed() {
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

int run(const Options& o) {
    if (o.headless) {
        // Output-only backends use their null twins; audio still times its clips.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    core::Device::set_headless(o.headless);
    core::DataDir::set(o.data_dir);
    core::Package::set_root(find_assets(o));

    core::Config& config = core::Config::current();
    if (!o.config_file.empty()) {
        core::Status s = config.load_file(o.config_file);
        if (!s) {
            std::fprintf(stderr, "aranea: %s\n", s.why().c_str());
            return 2;
        }
    }
    for (auto& [k, v] : o.settings) config.set(k, v);

    if (!o.event_log.empty() && !core::EventLog::open(o.event_log)) {
        std::fprintf(stderr, "aranea: cannot write the event log %s\n", o.event_log.c_str());
        return 2;
    }

    const uint64_t seed = o.seed ? *o.seed : clock_seed();
    int code = 0;
    {
        // The window outlives the world: the renderer inside the world draws into it to the end.
        PlatformSetup platform;
        core::World world(seed);
        world.time().set_fixed_delta(float(config.get_double("physics_step", core::Tunables::fixed_step)));
        core::EventLog::set_clock([&world] { return world.time().time(); });

        core::Status up = platform.start(world, o);
        if (!up) {
            std::fprintf(stderr, "aranea: %s\n", up.why().c_str());
            return 1;
        }
        core::Device::set_quit_handler([&world] { world.request_quit(); });
        // The menu's consent step and the match's advert calls reach the advert controller.
        ads::connect_game_adverts();
        scenes::register_scenes(world, scenes::SceneOptions{o.autoplay});
        if (!world.scenes().load_now(o.scene)) {
            std::fprintf(stderr, "aranea: no scene named %s (Menu, Local, Juego)\n", o.scene.c_str());
            return 2;
        }

        BenchStats bench;
        using clock = std::chrono::steady_clock;
        auto last = clock::now();
        const float headless_dt = 1.0f / 60.0f;
        while (!world.quit_requested()) {
            if (!platform.pump(world)) break;  // window closed
            auto now = clock::now();
            float dt = o.headless ? headless_dt : std::chrono::duration<float>(now - last).count();
            last = now;
            double game_before = world.time().time();
            auto t0 = clock::now();
            world.tick(dt);
            auto t1 = clock::now();
            if (o.bench) bench.add_frame(std::chrono::duration<double>(t1 - t0).count(), world.time().time() - game_before);
            platform.present(world);
            if (o.quit_after && world.time().time() >= *o.quit_after) break;
            // A room runs in real time: a headless multiplayer match keeps to the wall clock.
            if (o.headless && world.scenes().active_scene() == "Juego")
                std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(
                                                        std::chrono::duration<double>(headless_dt)));
            if (o.print_outcome && core::EventLog::last_outcome() && o.autoplay) {
                // One match is what the play script asked for.
                if (world.scenes().active_scene() == "Menu") break;
            }
        }
        if (!o.screenshot.empty()) {
            core::Status s = platform.screenshot(world, o.screenshot);
            if (!s) {
                std::fprintf(stderr, "aranea: %s\n", s.why().c_str());
                code = 1;
            }
        }
        if (o.bench) std::fputs(bench.report().c_str(), stdout);
        if (o.print_outcome) {
            if (auto out = core::EventLog::last_outcome())
                std::printf("match %s with %d points\n", out->won ? "won" : "lost", out->score);
            else
                std::printf("no match ended within the time given\n");
        }
        platform.stop(world);
        ads::disconnect_game_adverts();
        core::EventLog::set_clock(nullptr);
    }
    core::EventLog::close();
    return code;
}

}  // namespace aranea::app
