// The client's cost of a ranking of 10,000 players against the real service on loopback:
// the blocking download, the cache rebuild (table and row objects), and the first zone display.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <filesystem>

#include "frame/check_internet.h"
#include "frontend/inicio.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/ui/ui_system.h"
#include "ranking/ranking_download.h"
#include "scenes/scenes.h"
#include "server/ranking/ranking_service.h"
#include "server/ranking/sqlite_store.h"

using namespace aranea;

namespace {

constexpr int kPlayers = 10000;

struct Setup {
    explicit Setup(int players = kPlayers);
    ~Setup();
    std::filesystem::path dir;
    std::unique_ptr<ranking_server::RankingService> service;
    std::unique_ptr<core::World> world;
    frontend::Inicio* menu = nullptr;

};

Setup::Setup(int players) {
        dir = std::filesystem::temp_directory_path() /
              ("aranea-bench-menu-" + std::to_string(::getpid()) + "-" + std::to_string(players));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        core::DataDir::set((dir / "data").string());
        core::Preferences::reset();
        core::Preferences::current().set_string("NickName", "Bench");
        core::Package::set_root(ARANEA_ASSET_BUILD);
        core::Device::set_headless(true);
        auto store = ranking_server::SqliteStore::open((dir / "service.sqlite").string());
        for (int i = 0; i < players; ++i) {
            ranking_server::Upload u;
            u.name = "player" + std::to_string(i);
            u.zone = 1 + i % 5;
            u.points = (i * 7919) % 100000;
            u.trophies = i % 13;
            u.avatar = i % 64;
            store.value()->upload(u);
        }
        ranking_server::ServiceOptions o;
        o.access_log = false;
        service = std::make_unique<ranking_server::RankingService>(std::move(store.value()), o);
        int port = service->start("127.0.0.1", 0).value();
        core::Config::current().set("ranking_url", "http://127.0.0.1:" + std::to_string(port));
        core::Config::current().set("ranking_timeout_ms", "20000");

        world = std::make_unique<core::World>(3);
        world->add_system<http::Client>();
        world->add_system<ui::UiSystem>(*world);
        scenes::register_scenes(*world, scenes::SceneOptions{});
        world->scenes().load_now("Menu");
        for (int i = 0; i < 60; ++i) world->tick(1.0f / 60.0f);
        menu = world->find("Menu")->get<frontend::Inicio>();
}

Setup::~Setup() {
        world.reset();
        service->stop();
        core::Preferences::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
}

Setup& setup() {
    static Setup s;
    return s;
}

// The download runs in the background: frames go on (a little wall time each) until it ended.
void download(Setup& s) {
    s.menu->actualizar();
    for (int i = 0; i < 200000 && s.menu->download_busy(); ++i) {
        s.world->tick(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Download, rebuild and the first display, as one press of the ranking button sees them.
void BM_DownloadRebuildDisplay(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        download(s);
        s.menu->Actualizar_tabla();
        s.menu->swactualizar = false;
        s.menu->generalC0();
        s.world->tick(1.0f / 60.0f);  // the frame that lays out and frees the old rows
    }
    state.counters["rows"] = double(s.menu->itemsRanking.size());
}
BENCHMARK(BM_DownloadRebuildDisplay)->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts alone.
void BM_DownloadOnly(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        download(s);
        benchmark::DoNotOptimize(s.menu->E_jsonAux.size());
    }
    state.counters["body_bytes"] = double(s.menu->E_jsonAux.size());
}
BENCHMARK(BM_DownloadOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RebuildOnly(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        s.world->tick(1.0f / 60.0f);  // frees the rows of the last round outside the timing
        download(s);
        s.menu->swactualizar = false;
        state.ResumeTiming();
        s.menu->Actualizar_tabla();
    }
}
BENCHMARK(BM_RebuildOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZoneDisplayOnly(benchmark::State& state) {
    Setup& s = setup();
    int tab = 0;
    for (auto _ : state) s.menu->generalC(tab++ % 5);
    state.counters["rows"] = double(s.menu->itemsRanking.size());
}
BENCHMARK(BM_ZoneDisplayOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

// The frame after a rebuild: freeing the old rows and laying out the new ones.
void BM_FrameAfterRebuild(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        download(s);
        s.menu->swactualizar = false;
        s.menu->Actualizar_tabla();
        s.menu->generalC0();
        state.ResumeTiming();
        s.world->tick(1.0f / 60.0f);
    }
}
BENCHMARK(BM_FrameAfterRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// A frame of the menu with the 10,000 rows in place and nothing changing.
void BM_QuietFrame(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) s.world->tick(1.0f / 60.0f);
}
BENCHMARK(BM_QuietFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// The menu's worst frame while a ranking of 10,000 players arrives, as the game runs it: from
// the request through the background download and cache rebuild to the frame after its rows
// are shown. Each round downloads the whole document (no kept copy).
void BM_WorstFrameWhileARankingArrives(benchmark::State& state) {
    Setup& s = setup();
    double worst = 0, frames = 0;
    auto frame = [&] {
        auto t0 = std::chrono::steady_clock::now();
        s.world->tick(1.0f / 60.0f);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++frames;
    };
    for (auto _ : state) {
        ranking::RankingDownload::forget_kept_copy();
        s.menu->actualizar();
        for (int i = 0; i < 200000; ++i) {
            frame();
            if (!s.menu->download_busy() && !s.menu->swactualizar && !s.menu->rebuild_busy()) break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        frame();   // lays out the new rows
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames"] = frames / double(state.iterations());
    state.counters["rows"] = double(s.menu->rankingCount);
}
BENCHMARK(BM_WorstFrameWhileARankingArrives)->Unit(benchmark::kMillisecond)->Iterations(5);

// The menu's frame with 100 to 100,000 players downloaded, the ranking panel hidden (0) or
// open (1): the frame should cost the same at any count.
void BM_MenuFrameByPlayers(benchmark::State& state) {
    static std::unique_ptr<Setup> s;
    static int made_for = -1;
    const int players = int(state.range(0));
    if (made_for != players) {
        s.reset();
        s = std::make_unique<Setup>(players);
        made_for = players;
        s->menu->actualizar();
        s->menu->swactualizar = false;
        s->menu->Actualizar_tabla();
        s->menu->generalC0();
        for (int i = 0; i < 3; ++i) s->world->tick(1.0f / 60.0f);
    }
    if (state.range(1)) {
        if (s->menu->PanelAbierto != "Panelranking") s->menu->EntrarRanking();
    } else if (s->menu->PanelAbierto == "Panelranking") {
        s->menu->SalirRanking();
    }
    s->world->tick(1.0f / 60.0f);
    for (auto _ : state) s->world->tick(1.0f / 60.0f);
    state.counters["objects"] = double(s->world->objects().size());
    state.counters["rows"] = double(s->menu->rankingCount);
}
BENCHMARK(BM_MenuFrameByPlayers)
    ->ArgsProduct({{100, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
