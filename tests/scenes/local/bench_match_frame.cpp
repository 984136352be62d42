// Heap allocations and cost of a steady match frame: the "Local" scene headless with every
// system, the bot playing, measured once the match has run a few seconds. Every malloc of the
// process is counted (the game's, the physics' and the navigation's alike).
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "match/director_base.h"
#include "match/nueva_arana1.h"
#include "platform/audio/audio_system.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"

// glibc lets a program supply malloc; these forward to its own and count while asked to.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<long long> allocations{0};
// ARANEA_ALLOC_TRACE=N prints the call stack of every allocation of the first N measured
// frames, to find what allocates.
long long trace_left = 0;
thread_local bool tracing = false;
inline void note() {
    if (!counting.load(std::memory_order_relaxed)) return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (trace_left > 0 && !tracing) {
        tracing = true;  // backtrace may allocate on its first call
        void* frames[24];
        int n = backtrace(frames, 24);
        backtrace_symbols_fd(frames, n, 2);
        write(2, "--\n", 3);
        tracing = false;
    }
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) {
    note();
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) {
    note();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t a, size_t n) {
    note();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
    note();
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    note();
    void* p = __libc_memalign(a, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

using namespace aranea;

namespace {

struct Match {
    std::filesystem::path dir;
    std::unique_ptr<core::World> world;

    explicit Match(uint64_t seed) {
        dir = std::filesystem::temp_directory_path() /
              ("aranea-bench-frame-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
        std::filesystem::create_directories(dir);
        core::DataDir::set(dir.string());
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_BUILD);
        core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
        core::Config::current().set("ranking_url", "http://127.0.0.1:9");
        core::Device::set_headless(true);
        core::Device::set_screen_size(1280, 720);
        world = std::make_unique<core::World>(seed);
        input::InputOptions io;
        io.read_sdl_events = false;
        world->add_system<input::InputSystem>(io);
        world->add_system<http::Client>();
        world->add_system<physics::PhysicsWorld>();
        world->add_system<nav::NavSystem>();
        world->add_system<audio::AudioSystem>(audio::AudioOptions{audio::AudioBackend::dummy});
        world->add_system<ui::UiSystem>(*world, nullptr);
        scenes::register_scenes(*world, scenes::SceneOptions{true});
        world->scenes().load_now("Local");
    }
    ~Match() {
        world.reset();
        core::Preferences::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void tick() { world->tick(1.0f / 60.0f); }
    // Runs until the bot's match has played `seconds` of game time; false if it never starts.
    bool into_match(float seconds) {
        for (int i = 0; i < 60 * 60; ++i) {
            tick();
            auto* d = world->find_component<match::NuevaArana1>();
            if (d && d->comenzando) {
                for (int k = 0; k < int(seconds * 60); ++k) tick();
                return true;
            }
        }
        return false;
    }
};

// One iteration is one frame; counters give allocations a frame: mean, median and worst.
void BM_MatchFrameAllocations(benchmark::State& state) {
    Match m(uint64_t(state.range(0)));
    if (!m.into_match(5.0f)) {
        state.SkipWithError("the match did not start");
        return;
    }
    std::vector<long long> per_frame;
    per_frame.reserve(size_t(state.max_iterations));
    const char* trace = std::getenv("ARANEA_ALLOC_TRACE");
    long long frames_to_trace = trace ? std::atoll(trace) : 0;
    for (auto _ : state) {
        allocations = 0;
        trace_left = frames_to_trace > 0 ? frames_to_trace-- : 0;
        counting = true;
        m.tick();
        counting = false;
        per_frame.push_back(allocations.load());
    }
    std::sort(per_frame.begin(), per_frame.end());
    long long total = 0;
    for (long long n : per_frame) total += n;
    state.counters["allocs_mean"] = double(total) / double(per_frame.size());
    state.counters["allocs_median"] = double(per_frame[per_frame.size() / 2]);
    state.counters["allocs_p90"] = double(per_frame[per_frame.size() * 9 / 10]);
    state.counters["allocs_worst"] = double(per_frame.back());
}
// Ten game seconds of a match per seed.
BENCHMARK(BM_MatchFrameAllocations)->Arg(1)->Arg(2)->Arg(3)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
