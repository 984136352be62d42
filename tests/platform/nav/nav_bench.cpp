// Navigation costs: building the test zone's mesh cold and from its cache, and one crowd
// update with 6, 30 and 60 agents walking between random points of the zone.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/test_zone.h"

namespace {

using namespace aranea;

void BM_NavBuildCold(benchmark::State& state) {
    const auto& g = nav::test::test_geometry();
    for (auto _ : state) {
        auto m = nav::NavMesh::build(g);
        if (!m) state.SkipWithError(m.why().c_str());
        benchmark::DoNotOptimize(m);
    }
    state.counters["triangles"] = double(g.triangle_count());
}
BENCHMARK(BM_NavBuildCold)->Unit(benchmark::kMillisecond);

void BM_NavLoadCached(benchmark::State& state) {
    const auto& g = nav::test::test_geometry();
    auto dir = std::filesystem::temp_directory_path() / "aranea-nav-bench-cache";
    std::filesystem::remove_all(dir);
    auto warm = nav::NavMesh::load_or_build(g, {}, dir.string());
    if (!warm) state.SkipWithError(warm.why().c_str());
    for (auto _ : state) {
        auto m = nav::NavMesh::load_or_build(g, {}, dir.string());
        if (!m || !m.value()->loaded_from_cache()) state.SkipWithError("cache not used");
        benchmark::DoNotOptimize(m);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavLoadCached)->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate(benchmark::State& state) {
    core::World world(7);
    auto* sys = world.add_system<nav::NavSystem>();
    auto mesh = nav::test::test_mesh();
    sys->set_mesh(mesh);
    // Walkable spots spread over the ground and both buildings' floors.
    std::vector<glm::vec3> spots;
    for (auto& a : nav::test::test_zone().anchors)
        if (auto p = mesh->sample_position(a.position, 1.0f)) spots.push_back(*p);
    std::vector<nav::NavAgent*> agents;
    for (int i = 0; i < state.range(0); ++i) {
        core::Object* o = world.create("agent" + std::to_string(i));
        o->transform().set_position(spots[size_t(i) % spots.size()] + glm::vec3(0.3f * float(i % 5), 0, 0));
        agents.push_back(o->add<nav::NavAgent>());
    }
    world.tick(0);
    auto& rnd = world.random();
    for (auto* a : agents) a->set_destination(spots[size_t(rnd.range(0, int(spots.size())))]);
    for (auto _ : state) {
        sys->step(1.0f / 60.0f);
        for (auto* a : agents)
            if (!a->path_pending() && a->remaining_distance() < 0.5f)
                a->set_destination(spots[size_t(rnd.range(0, int(spots.size())))]);
    }
    state.counters["agents"] = double(agents.size());
    state.counters["placed"] = double(sys->placed_agents());
}
BENCHMARK(BM_CrowdUpdate)->Arg(6)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
