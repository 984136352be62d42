// Costs of the physics the game leans on every step: ray casts and controller moves.
#include <benchmark/benchmark.h>

#include "platform/physics/test_room.h"

namespace aranea::physics {
namespace {

using testing::TestRoom;

// The test room plus a hundred boxes scattered over it, as a zone's furniture.
struct FurnishedRoom : TestRoom {
    FurnishedRoom() {
        core::Random& rnd = world.random();
        for (int i = 0; i < 100; ++i) {
            glm::vec3 at(rnd.range(-18.0f, 18.0f), rnd.range(0.3f, 3.0f), rnd.range(-18.0f, 18.0f));
            box("crate" + std::to_string(i), at, glm::vec3(rnd.range(0.3f, 1.5f)), i % 12);
        }
        step();
    }
};

void BM_Raycast1000(benchmark::State& state) {
    FurnishedRoom room;
    std::vector<std::pair<glm::vec3, glm::vec3>> rays;
    core::Random& rnd = room.world.random();
    for (int i = 0; i < 1000; ++i) {
        glm::vec3 o(rnd.range(-15.0f, 15.0f), rnd.range(0.5f, 2.5f), rnd.range(-15.0f, 15.0f));
        glm::vec3 d(rnd.range(-1.0f, 1.0f), rnd.range(-0.3f, 0.3f), rnd.range(-1.0f, 1.0f));
        rays.push_back({o, d});
    }
    int hits = 0;
    for (auto _ : state) {
        for (auto& [o, d] : rays) {
            auto h = room.physics->raycast(o, d, 40.0f, all_layers_except(11));
            hits += h ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["triangles"] = room.floor_triangles + 6;
    state.counters["colliders"] = room.physics->stats().colliders;
    state.counters["ray_ns"] = benchmark::Counter(double(state.iterations()) * 1000,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Raycast1000)->Unit(benchmark::kMicrosecond);

// One soldier move per step: walking at 2.5 m/s with the constant fall, across the room
// and back, through furniture, so each move meets floor and walls.
void BM_ControllerMove(benchmark::State& state) {
    FurnishedRoom room;
    const float speed = float(state.range(0));
    CharacterController* cc = room.controller("Player", {0, 0.1f, 2});
    float dir = 1;
    for (auto _ : state) {
        glm::vec3 p = cc->transform().position();
        if (p.x > 15) dir = -1;
        if (p.x < -15) dir = 1;
        cc->move(glm::vec3(dir * speed, -24.5f, 0.3f * speed) * 0.02f);
        if (p.z > 15) cc->transform().set_position({p.x, 0.1f, -15});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerMove)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

// One physics step of the room with six dynamic bodies and a controller in a volume.
void BM_Step(benchmark::State& state) {
    FurnishedRoom room;
    for (int i = 0; i < 6; ++i) {
        core::Object* leg = room.world.create("leg" + std::to_string(i));
        leg->transform().set_position({float(i) - 3, 2, -12});
        leg->add<CapsuleCollider>(glm::vec3(0.0f), 0.1f, 0.8f);
        leg->add<RigidBody>();
    }
    room.box("volume", {0, 1, 0}, {10, 2, 10}, 0, true);
    room.controller("Player", {0, 0.1f, 0});
    for (auto _ : state) room.step();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond);

// Bringing a zone's worth of static colliders (under a zone root, as the zone builder makes
// them) up to date, as every frame and step does; nothing moved.
void BM_SyncTransforms(benchmark::State& state) {
    TestRoom room;
    core::Object* zone = room.world.create("zone");
    core::Object* building = room.world.create("building", zone);
    for (int i = 0; i < int(state.range(0)); ++i) {
        core::Object* o = room.world.create("wall" + std::to_string(i), building);
        o->transform().set_local_position({float(i % 20) * 2 - 20, 1, float(i / 20) * 2 - 20});
        o->add<BoxCollider>(glm::vec3(0.0f), glm::vec3(1.5f, 2, 0.2f));
    }
    room.step();
    for (auto _ : state) room.physics->sync_transforms();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SyncTransforms)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace aranea::physics

BENCHMARK_MAIN();
