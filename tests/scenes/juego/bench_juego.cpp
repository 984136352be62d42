// Cost of a multiplayer match: one frame of the master's device and of another device with three
// soldiers and six spiders in one room on a real shard, and the bytes each device sends a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "frame/check_internet.h"
#include "match/nueva_arana.h"
#include "multiplayer/item_z.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/net/room_fixture.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"

namespace {

using namespace aranea;
// Measures what one frame costs on two of the three devices in a match, and how many bytes a
// second each device sends. Room holds one shard and three worlds in a single process; device 0
// opens a new room in zone 1 and the other two join it by name. The benchmarks reach the same Room
// through room(), so the setup runs once and the match carries on from one benchmark to the next.
constexpr float kFrame = 1.0f / 60.0f;

// The shard is declared first and so is destroyed last, after the worlds connected to it. The
// pointers in d are not owned: they point into the worlds and end with them.
struct Room {
    test::Shard shard;
    std::vector<std::unique_ptr<core::World>> worlds;
    std::vector<match::Nueva_Arana*> d;

    Room() {
        core::set_log_verbose(false);
        const std::string dir = std::filesystem::temp_directory_path() / "aranea-bench-juego";
        core::make_directories(dir);
        core::DataDir::set(dir);
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_BUILD);
        // Has to be set before a world loads the scene, which connects to the address found here.
        core::Config::current().set("rooms_url", shard.address());
        core::Device::set_headless(true);
        for (int k = 0; k < 3; ++k) {
            // The preferences are shared by the whole process, so the nickname is rewritten before
            // each world loads: P0, P1, then P2.
            core::Preferences::current().set_string("NickName", "P" + std::to_string(k));
            auto w = std::make_unique<core::World>(7 + k);
            input::InputOptions io;
            io.read_sdl_events = false;
            w->add_system<input::InputSystem>(io);
            w->add_system<physics::PhysicsWorld>();
            w->add_system<nav::NavSystem>();
            w->add_system<ui::UiSystem>(*w, nullptr);
            scenes::register_scenes(*w, {});
            w->scenes().load_now("Juego");
            if (frame::CheckInternet::HayInternet) frame::CheckInternet::HayInternet->siinternet = true;
            w->tick(kFrame);
            d.push_back(match::find_nueva_arana(*w));
            // The world must be in the vector before the first wait, because until() ticks only
            // what is there. Moving the unique_ptr leaves the world in place, so the pointer just
            // stored in d stays valid.
            worlds.push_back(std::move(w));
            until([&] { return d.back()->sesion->en_lobby() && d.back()->PanelAbierto == "MenuCampos"; });
            // The counter is static and shared by the three devices, so it is cleared before each
            // zone pick.
            match::Nueva_Arana::num_click2 = 0;
            d.back()->Campo0(1);
            for (auto& e : d.back()->itemsCampo) {
                auto* z = e->get<multiplayer::ItemZ>();
                // The first device takes the entry with no players, which is the new room; the
                // others look for the name of the room it got.
                if ((k == 0 && z->juga == 0) || (k > 0 && z->mname == d[0]->habitacion)) {
                    z->OnClick();
                    break;
                }
            }
            until([&] { return d.back()->comenzando; });
        }
        // The last device to join is the one asked: once it has both other soldiers and the sixth
        // spider, the match is fully populated there.
        until([&] { return worlds[2]->find("Spider6") && worlds[2]->find("Jugador1") && worlds[2]->find("Jugador2"); });
    }
    ~Room() {
        // The worlds close before their data directory is removed. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        worlds.clear();
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() / "aranea-bench-juego", ec);
    }
    void tick_all() {
        for (auto& w : worlds) w->tick(kFrame);
    }
    template <class F>
    void until(F done) {
        // The wait ends after 20 seconds of wall time whether or not done holds, and the caller is
        // not told which.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end) {
            tick_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

Room& room() {
    static Room r;
    return r;
}

void frame_of(benchmark::State& state, int device) {
    Room& r = room();
    for (auto _ : state) {
        state.PauseTiming();
        // The other two worlds advance outside the timed part, so all three stay in step: one
        // frame each per iteration.
        for (int k = 0; k < 3; ++k)
            if (k != device) r.worlds[k]->tick(kFrame);
        state.ResumeTiming();
        r.worlds[device]->tick(kFrame);
    }
}

void BM_JuegoFrameMaster(benchmark::State& state) { frame_of(state, 0); }
void BM_JuegoFrameOtherDevice(benchmark::State& state) { frame_of(state, 1); }
// 600 iterations at 1/60 s a frame are 10 seconds of game time, the same stretch for both devices.
BENCHMARK(BM_JuegoFrameMaster)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_JuegoFrameOtherDevice)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Bytes written into stream records and calls per device and second of wall time, at the
// frame rate of a device (the room is real time, so frames are paced to the clock here).
void BM_JuegoTrafficPerPlayer(benchmark::State& state) {
    Room& r = room();
    for (auto _ : state) {
        std::vector<std::size_t> before;
        // The session's byte counter keeps running through the match, so the start values are kept
        // and subtracted at the end.
        for (auto* d : r.d) before.push_back(d->sesion->bytes_enviados());
        auto t0 = std::chrono::steady_clock::now();
        auto next = t0;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
            r.tick_all();
            // The deadline moves by a fixed 16667 microseconds, about 60 frames a second, and not
            // from the current time, so a late frame is caught up by the next ones.
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        // The last frame can end past the 5 seconds, so the rate is divided by the time really
        // taken.
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["master_Bps"] = double(r.d[0]->sesion->bytes_enviados() - before[0]) / s;
        state.counters["other_Bps"] = double(r.d[1]->sesion->bytes_enviados() - before[1]) / s;
        state.counters["third_Bps"] = double(r.d[2]->sesion->bytes_enviados() - before[2]) / s;
    }
}
BENCHMARK(BM_JuegoTrafficPerPlayer)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
