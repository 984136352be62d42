// A frame of a world of 100 to 100,000 objects of which six behaviours are active: the rest
// sleep in pools (inactive) or are switched off (disabled), as a level's spares and a menu's
// hidden panels are. The frame's cost should follow the six, not the total.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/world.h"

using namespace aranea::core;

namespace {

struct Behaviour : ComponentOf<Behaviour> {
    float value = 0;
    void update() override { value += world().time().delta(); }
    void fixed_update() override { value *= 0.999f; }
};
struct Prop : ComponentOf<Prop> {};
struct Eye : ComponentOf<Eye> {};
struct Looker : ComponentOf<Looker> {
    // What game code does each frame: a few lookups by type and by name.
    void update() override {
        benchmark::DoNotOptimize(world().find_component<Behaviour>());
        benchmark::DoNotOptimize(world().find_components<Eye>().size());
        benchmark::DoNotOptimize(world().find("Player"));
    }
};

void BM_Frame(benchmark::State& state) {
    const int total = int(state.range(0));
    World w(1);
    Object* pool = w.create("Pool");
    for (int i = 0; i < total - 9; ++i) {
        // Half asleep under the pool, half live with a switched-off behaviour.
        Object* o = w.create("Item" + std::to_string(i % 100), i % 2 ? pool : nullptr);
        o->add<Prop>()->set_enabled(i % 2 != 0);
        o->add<Behaviour>()->set_enabled(i % 2 != 0);
    }
    pool->set_active(false);
    w.create("Player")->add<Behaviour>();
    w.create("Camera")->add<Eye>();
    for (int i = 0; i < 4; ++i) w.create("Actor")->add<Behaviour>();
    w.create("Director")->add<Looker>();
    w.tick(0.02f);
    for (auto _ : state) w.tick(1.0f / 60.0f);
    state.counters["objects"] = double(w.objects().size());
}
BENCHMARK(BM_Frame)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
