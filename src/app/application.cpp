#include "app/application.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/bench_stats.h"
#include "ads/game_adverts.h"
#include "frame/records/data_dir_check.h"
#include "app/platform_setup.h"
#include "app/rooms_host.h"
#include "app/autoplay_gate.h"
#include "app/stop_signals.h"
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
    (void)frame::check_data_dir(core::DataDir::path());   // logs; the game starts whatever it finds
    core::Package::set_root(find_assets(o));

    core::Config& config = core::Config::current();
    if (!o.config_file.empty()) {
        core::Status s = config.load_file(o.config_file);
        if (!s) {
            std::fprintf(stderr, "aranea: %s\n", s.why().c_str());
            return 2;
        }
    }
    for (auto& [k, v] : o.settings)
        if (core::Status s = config.set_known(k, v); !s) {
            std::fprintf(stderr, "aranea: --set %s\n", s.why().c_str());  // a mistyped key must not pass unseen
            return 2;
        }

    if (!o.event_log.empty() && !core::EventLog::open(o.event_log)) {
        std::fprintf(stderr, "aranea: cannot write the event log %s\n", o.event_log.c_str());
        return 2;
    }

    if (o.autoplay) {
        const std::string zone = config.get("autoplay_zone");
        if (!zone.empty()) {
            char* end = nullptr;
            const long z = std::strtol(zone.c_str(), &end, 10);
            core::Status open = (end && *end == '\0' && z != 0)
                                    ? autoplay_zone_open(o.scene, int(z), core::DataDir::path())
                                    : core::Status::fail("autoplay_zone " + zone + " is not a zone number");
            if (!open) {
                std::fprintf(stderr, "aranea: %s\n", open.why().c_str());
                return 2;
            }
        }
    }

    // Only a game that enters a room asks for the service, so the menu alone starts nothing.
    RoomsHost::install(RoomsHost::from_config(config, core::DataDir::path()));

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
        catch_stop_signals();
        // The menu's consent step and the match's advert calls reach the advert controller.
        ads::connect_game_adverts();
        scenes::register_scenes(world, scenes::SceneOptions{o.autoplay});
        if (!world.scenes().load_now(o.scene)) {
            std::fprintf(stderr, "aranea: no scene named %s (Menu, Local, Juego)\n", o.scene.c_str());
            return 2;
        }

        BenchStats bench;
        using clock = std::chrono::steady_clock;
        // The world always steps in whole frames of one length, headless or in a window, so one
        // seed plays one match; a window only chooses how many steps to run before a present.
        const double step = 1.0 / 60.0;
        const int cap = std::max(0, config.get_int("frame_cap", 60));
        const auto present_gap = cap > 0 ? std::chrono::duration<double>(1.0 / cap) : std::chrono::duration<double>(0);
        // Wall seconds not yet stepped; the first step is owed at once, so the first frame is
        // drawn without waiting out a step's time first.
        double owed = step;
        auto last = clock::now();
        auto last_present = last;
        bool done = false;
        auto one_step = [&](bool draw) {
            platform.set_drawing(draw);
            double game_before = world.time().time();
            const bool loading = world.scenes().loading();
            const int scene_before = world.scenes().active_scene_id();
            auto t0 = clock::now();
            world.tick(float(step));
            RoomsHost::flush_events();
            auto t1 = clock::now();
            if (o.bench)
                bench.add_frame(std::chrono::duration<double>(t1 - t0).count(), world.time().time() - game_before,
                                loading || world.scenes().active_scene_id() != scene_before);
            if (o.quit_after && world.time().time() >= *o.quit_after) done = true;
            // One match is what the play script asked for.
            if (o.print_outcome && core::EventLog::last_outcome() && o.autoplay &&
                world.scenes().active_scene() == "Menu")
                done = true;
        };
        while (!world.quit_requested() && !done) {
            if (stop_requested()) {
                core::Device::quit();
                break;
            }
            if (!platform.pump(world)) break;  // window closed
            if (o.headless) {
                const auto began = clock::now();
                one_step(true);
                // A room runs in real time: a headless multiplayer match keeps to the wall clock.
                if (world.scenes().active_scene() == "Juego")
                    std::this_thread::sleep_until(began + std::chrono::duration_cast<clock::duration>(
                                                              std::chrono::duration<double>(step)));
                continue;
            }
            auto now = clock::now();
            // After a stall (a load, a dragged window) the game resumes instead of racing.
            owed = std::min(owed + std::chrono::duration<double>(now - last).count(), 4 * step);
            last = now;
            int steps = std::max(1, int(owed / step));
            if (owed < step) {
                // Early: wait for the step's time rather than draw the same frame twice.
                auto wait = std::chrono::duration<double>(step - owed);
                std::this_thread::sleep_for(wait);
                if (o.bench) bench.add_wait(wait.count());
                now = clock::now();
                owed += std::chrono::duration<double>(now - last).count();
                last = now;
            }
            for (int i = 0; i < steps && !done && !world.quit_requested(); ++i) one_step(i + 1 == steps);
            owed = std::max(0.0, owed - steps * step);
            // Where the swap does not wait for the display (no vsync, a virtual display),
            // the cap keeps the loop from spinning.
            auto next = last_present + present_gap;
            now = clock::now();
            if (cap > 0 && now < next) {
                std::this_thread::sleep_until(next);
                if (o.bench) bench.add_wait(std::chrono::duration<double>(next - now).count());
            }
            last_present = clock::now();
        }
        platform.set_drawing(true);
        if (!o.screenshot.empty()) {
            core::Status s = platform.screenshot(world, o.screenshot);
            if (!s) {
                std::fprintf(stderr, "aranea: %s\n", s.why().c_str());
                code = 1;
            }
        }
        if (o.bench) std::fputs(bench.report(platform.render_stats()).c_str(), stdout);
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
