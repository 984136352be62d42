// Navigation costs: building the test zone's mesh cold and from its cache, and one crowd
// update with 6, 30 and 60 agents walking between random points. The packed series keeps the
// test zone, so density grows with the count; the spread series gives every six agents a room
// of their own, so density stays the same and only the count grows.
#include <algorithm>
#include <filesystem>
#include <map>

#include <benchmark/benchmark.h>

#include "lean_crowd.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/test_zone.h"

namespace {

using namespace aranea;

// The geometry is fetched before the timed loop, so reading and parsing the zone isn't part of the
// figure.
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
    // Clears what an earlier run may have left; the untimed call below then writes the cache file
    // that the timed loop reads.
    std::filesystem::remove_all(dir);
    auto warm = nav::NavMesh::load_or_build(g, {}, dir.string());
    if (!warm) state.SkipWithError(warm.why().c_str());
    for (auto _ : state) {
        auto m = nav::NavMesh::load_or_build(g, {}, dir.string());
        // Without this check a cache that fails to load would turn the benchmark into another cold
        // build with a plausible number.
        if (!m || !m.value()->loaded_from_cache()) state.SkipWithError("cache not used");
        benchmark::DoNotOptimize(m);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavLoadCached)->Unit(benchmark::kMillisecond);

// Where a crowd walks: its mesh, where each agent starts and the spots it may walk to.
struct CrowdScene {
    std::shared_ptr<nav::NavMesh> mesh;
    std::vector<glm::vec3> starts;
    std::vector<std::vector<glm::vec3>> goals;  // goals[i]: agent i's choices
};

// The packed scene: every agent on the test zone's walkable anchors.
CrowdScene packed_scene(int count) {
    CrowdScene s;
    s.mesh = nav::test::test_mesh();
    std::vector<glm::vec3> spots;
    for (auto& a : nav::test::test_zone().anchors)
        if (auto p = s.mesh->sample_position(a.position, 1.0f)) spots.push_back(*p);
    for (int i = 0; i < count; ++i) {
        s.starts.push_back(spots[size_t(i) % spots.size()] + glm::vec3(0.3f * float(i % 5), 0, 0));
        s.goals.push_back(spots);
    }
    return s;
}

constexpr float room_side = 12.0f;   // m, inside of one room
constexpr int agents_per_room = 6;

// A row of square rooms with a pillar in each, joined by doorways in their shared walls.
nav::NavGeometry rooms_geometry(int rooms) {
    nav::NavGeometry g;
    const float wall = 0.2f, high = 2.6f, door = 1.6f;
    const float len = float(rooms) * room_side;
    g.add_box({0, -0.2f, 0}, {len, 0, room_side});
    g.add_box({-wall, 0, -wall}, {len + wall, high, 0});
    g.add_box({-wall, 0, room_side}, {len + wall, high, room_side + wall});
    g.add_box({-wall, 0, 0}, {0, high, room_side});
    g.add_box({len, 0, 0}, {len + wall, high, room_side});
    const float mid = room_side * 0.5f;
    for (int r = 0; r < rooms; ++r) {
        const float x = float(r) * room_side;
        g.add_box({x + mid - 0.75f, 0, mid - 0.75f}, {x + mid + 0.75f, high, mid + 0.75f});
        if (r == 0) continue;
        g.add_box({x - wall * 0.5f, 0, 0}, {x + wall * 0.5f, high, mid - door * 0.5f});
        g.add_box({x - wall * 0.5f, 0, mid + door * 0.5f}, {x + wall * 0.5f, high, room_side});
    }
    return g;
}

// The spread scene: six agents a room, each walking between spots of its own room.
CrowdScene spread_scene(int count) {
    static std::map<int, std::shared_ptr<nav::NavMesh>> meshes;
    const int rooms = std::max(1, (count + agents_per_room - 1) / agents_per_room);
    auto& mesh = meshes[rooms];
    if (!mesh) {
        auto m = nav::NavMesh::build(rooms_geometry(rooms));
        if (m) mesh = m.value();
    }
    CrowdScene s;
    s.mesh = mesh;
    if (!mesh) return s;
    for (int i = 0; i < count; ++i) {
        const float x = float(i / agents_per_room) * room_side;
        std::vector<glm::vec3> spots;
        for (float u : {2.0f, 6.0f, 10.0f})
            for (float v : {2.0f, 6.0f, 10.0f})
                if (u != 6.0f || v != 6.0f)
                    if (auto p = mesh->sample_position({x + u, 0, v}, 1.0f)) spots.push_back(*p);
        s.starts.push_back(spots[size_t(i % agents_per_room) % spots.size()]);
        s.goals.push_back(std::move(spots));
    }
    return s;
}

// Mean count of other agents within reach (4.8 m, the avoidance's query range for these
// agents), as the crowd stands after the run.
double mean_neighbours(const std::vector<glm::vec3>& at) {
    size_t n = 0;
    for (size_t i = 0; i < at.size(); ++i)
        for (size_t j = 0; j < at.size(); ++j)
            if (i != j && glm::distance(at[i], at[j]) < 4.8f) ++n;
    return at.empty() ? 0.0 : double(n) / double(at.size());
}

// arrivals: goals reached per agent and minute of game time, so a loop that jams shows.
void count_costs(benchmark::State& state, const std::vector<glm::vec3>& at, size_t arrivals) {
    const double minutes = double(state.iterations()) / 3600.0;
    state.counters["arrivals"] = at.empty() || minutes <= 0 ? 0.0 : double(arrivals) / minutes / double(at.size());
    state.counters["agents"] = double(at.size());
    state.counters["neighbours"] = mean_neighbours(at);
    state.counters["per_agent"] = benchmark::Counter(double(state.iterations()) * double(at.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void run_crowd(benchmark::State& state, const CrowdScene& scene, nav::NavCrowdSettings settings = {}) {
    if (!scene.mesh) {
        state.SkipWithError("no mesh");
        return;
    }
    core::World world(7);
    auto* sys = world.add_system<nav::NavSystem>(settings);
    sys->set_mesh(scene.mesh);
    std::vector<nav::NavAgent*> agents;
    for (size_t i = 0; i < scene.starts.size(); ++i) {
        core::Object* o = world.create("agent" + std::to_string(i));
        o->transform().set_position(scene.starts[i]);
        agents.push_back(o->add<nav::NavAgent>());
    }
    world.tick(0);
    auto& rnd = world.random();
    auto pick = [&](size_t i) {
        const auto& g = scene.goals[i];
        return g[size_t(rnd.range(0, int(g.size())))];
    };
    for (size_t i = 0; i < agents.size(); ++i) agents[i]->set_destination(pick(i));
    size_t arrivals = 0;
    double packed = 0, unsteered = 0;
    for (auto _ : state) {
        sys->step(1.0f / 60.0f);
        packed += sys->packed_agents();
        unsteered += sys->unsteered_agents();
        for (size_t i = 0; i < agents.size(); ++i)
            if (!agents[i]->path_pending() && agents[i]->remaining_distance() < 0.5f) {
                agents[i]->set_destination(pick(i));
                ++arrivals;
            }
    }
    std::vector<glm::vec3> at;
    for (auto* a : agents) at.push_back(a->transform().position());
    count_costs(state, at, arrivals);
    state.counters["placed"] = double(sys->placed_agents());
    // Shares of agent-ticks spent looking only the packed reach and walking without sampling.
    const double ticks = double(state.iterations()) * double(agents.size());
    state.counters["packed"] = ticks > 0 ? packed / ticks : 0.0;
    state.counters["unsteered"] = ticks > 0 ? unsteered / ticks : 0.0;
}

// The same walks on the bench's own lean crowd loop, agents as NavAgent's defaults.
void run_lean(benchmark::State& state, const CrowdScene& scene) {
    nav::LeanCrowd crowd;
    if (!scene.mesh || !crowd.init(*scene.mesh)) {
        state.SkipWithError("no mesh");
        return;
    }
    const nav::NavAgent defaults;
    for (const glm::vec3& p : scene.starts)
        if (crowd.add(p, defaults.radius, defaults.speed, defaults.acceleration) < 0) state.SkipWithError("off the mesh");
    core::Random rnd(7);
    auto pick = [&](int i) {
        const auto& g = scene.goals[size_t(i)];
        return g[size_t(rnd.range(0, int(g.size())))];
    };
    for (int i = 0; i < crowd.size(); ++i) crowd.request(i, pick(i));
    size_t arrivals = 0;
    for (auto _ : state) {
        crowd.update(1.0f / 60.0f);
        for (int i = 0; i < crowd.size(); ++i)
            if (crowd.remaining_distance(i) < 0.5f) {
                crowd.request(i, pick(i));
                ++arrivals;
            }
    }
    std::vector<glm::vec3> at;
    for (int i = 0; i < crowd.size(); ++i) at.push_back(crowd.position(i));
    count_costs(state, at, arrivals);
}

void BM_CrowdUpdate(benchmark::State& state) { run_crowd(state, packed_scene(int(state.range(0)))); }
BENCHMARK(BM_CrowdUpdate)->Arg(6)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

// The packed series with every agent sampling the full avoidance pattern however many
// neighbours it has, as the crowd did before: the saving of fewer samples in a pack.
void BM_CrowdUpdateFullPattern(benchmark::State& state) {
    nav::NavCrowdSettings full;
    full.busy_neighbours = full.crowded_neighbours = full.packed_neighbours = 7;
    full.skip_avoidance_behind = false;
    run_crowd(state, packed_scene(int(state.range(0))), full);
}
BENCHMARK(BM_CrowdUpdateFullPattern)->Arg(6)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

// The packed series with every agent looking the full reach however close its neighbours
// stand, as the crowd did before: the saving of a short reach in a pack.
void BM_CrowdUpdateFullReach(benchmark::State& state) {
    nav::NavCrowdSettings far;
    far.packed_neighbours = 7;
    far.skip_avoidance_behind = false;
    run_crowd(state, packed_scene(int(state.range(0))), far);
}
BENCHMARK(BM_CrowdUpdateFullReach)->Arg(6)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

// The packed series with every agent sampling avoidance whether or not anyone is ahead, as
// the crowd did before: the saving of leaving out neighbours that fall behind.
void BM_CrowdUpdateAvoidAll(benchmark::State& state) {
    nav::NavCrowdSettings all;
    all.skip_avoidance_behind = false;
    run_crowd(state, packed_scene(int(state.range(0))), all);
}
BENCHMARK(BM_CrowdUpdateAvoidAll)->Arg(6)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_CrowdUpdateSpread(benchmark::State& state) { run_crowd(state, spread_scene(int(state.range(0)))); }
BENCHMARK(BM_CrowdUpdateSpread)->Arg(6)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_LeanCrowdUpdate(benchmark::State& state) { run_lean(state, packed_scene(int(state.range(0)))); }
BENCHMARK(BM_LeanCrowdUpdate)->Arg(6)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_LeanCrowdUpdateSpread(benchmark::State& state) { run_lean(state, spread_scene(int(state.range(0)))); }
BENCHMARK(BM_LeanCrowdUpdateSpread)->Arg(6)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
