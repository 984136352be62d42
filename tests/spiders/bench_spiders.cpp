// Cost of the actors: one physics step of a running match with the soldier and six spiders
// hunting him over a real navigation mesh, and the parts of it (shot ray, spawn-point search).
#include <benchmark/benchmark.h>

#include <sstream>

#include "frame/estado_juego1.h"
#include "match/nueva_arana1.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "soldier/car_controler_single1.h"
#include "soldier/soldier_prefab.h"
#include "spiders/ai_spider2.h"
#include "spiders/spider_prefab.h"

namespace {

using namespace aranea;

// Builds a complete running match in its constructor. Each benchmark creates one before its timing
// loop, so none of this setup is measured.
struct Match {
    std::unique_ptr<core::World> world;
    match::NuevaArana1* director = nullptr;
    soldier::CarControlerSingle1* soldier = nullptr;
    std::vector<spiders::AiSpider2*> spiders;

    Match() {
        core::set_log_verbose(false);
        core::DataDir::set("/tmp/aranea-bench-actors");
        core::make_directories("/tmp/aranea-bench-actors");
        core::Preferences::reset();
        // These two are static and outlive a Match. The benchmark library may call a function
        // several times in one process, so they are reset for every new scene.
        frame::EstadoJuego1::estadoJuego1 = nullptr;
        match::NuevaArana1::num_click2 = 0;
        world = std::make_unique<core::World>(9);
        world->add_system<physics::PhysicsWorld>();
        auto* nav = world->add_system<nav::NavSystem>();
        world->add_system<input::InputSystem>(input::InputOptions{false});
        nav::NavGeometry g;
        // Adds each box to the physics world and to the navigation input alike, so that rays,
        // bodies and paths agree on where the obstacles are.
        auto block = [&](glm::vec3 lo, glm::vec3 hi) {
            core::Object* o = world->create("bloque");
            o->transform().set_position((lo + hi) * 0.5f);
            o->add<physics::BoxCollider>(glm::vec3(0.0f), hi - lo);
            g.add_box(lo, hi);
        };
        block({-60, -1, 80}, {60, 0, 200});
        // Six pillars 3 units wide with gaps of 7 between them, from x -30 to 23, for the spiders
        // to walk round.
        for (int i = 0; i < 6; ++i) block({-30.0f + 10 * i, 0, 110}, {-27.0f + 10 * i, 3, 113});
        nav->set_mesh(nav::NavMesh::build(g).value());
        std::ostringstream t;
        // Four rows per spider, two near z 85 and two beyond z 185. Spider1, for example, gets x
        // -30 with z 85, 87, 189 and 191.
        for (int s = 1; s <= 6; ++s)
            for (int k = 0; k < 4; ++k)
                t << "1;Spider" << s << ";" << k << ";" << (-50 + 20 * s) << ";0;" << (85 + 2 * k + (k >= 2 ? 100 : 0))
                  << "\n";
        world->create("EstadoJuego1")->add<frame::EstadoJuego1>();
        core::Object* d = world->create("nueva_arana");
        // Kept inactive until the player, the spiders and the table are assigned, so the director
        // does not start with empty references.
        d->set_active(false);
        director = d->add<match::NuevaArana1>();
        core::Object* player = soldier::build_player1(*world, d);
        soldier = player->get<soldier::CarControlerSingle1>();
        for (int i = 1; i <= 6; ++i) {
            spiders::Spider2Setup s;
            s.index = i;
            s.player = player;
            s.director = d;
            s.table_text = t.str();
            core::Object* o = spiders::build_spider2(*world, s);
            spiders.push_back(o->get<spiders::AiSpider2>());
            director->aranas.push_back(o);
        }
        director->player = player;
        director->csvFile = t.str();
        d->set_active(true);
        world->tick(0.02f);
        // Called after a first step, once the objects have begun to run.
        director->Level3();
        director->Campo01();
        // 1.2 seconds of game time, so that measuring begins with the match under way.
        for (int i = 0; i < 60; ++i) world->tick(0.02f);
    }
};

void BM_MatchStepSixSpiders(benchmark::State& state) {
    Match m;
    // Keep the soldier alive and the spiders hunting for the whole run.
    for (auto _ : state) {
        // Refilled before every step; otherwise bites could end the match and the later iterations
        // would time an idle scene.
        m.director->lavida = 100;
        m.world->tick(0.02f);
    }
    // Reported with the result, so a run in which some spiders had stopped can be recognised.
    int active = 0;
    for (auto* s : m.spiders) active += s->swempezar ? 1 : 0;
    state.counters["active_spiders"] = active;
    // Game time divided by measured time: 1000 steps are 20 game seconds, and if they take 0.1 s
    // the counter shows 200.
    state.counters["game_s_per_wall_s"] =
        benchmark::Counter(0.02 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchStepSixSpiders)->Unit(benchmark::kMicrosecond);

void BM_Shot(benchmark::State& state) {
    Match m;
    // The world is not stepped between shots, so every ray meets the same scene.
    for (auto _ : state) m.soldier->Fuego();
}
BENCHMARK(BM_Shot)->Unit(benchmark::kMicrosecond);

void BM_SpawnSearch(benchmark::State& state) {
    Match m;
    spiders::AiSpider2* s = m.spiders[0];
    // Selects the outside pair of points, the two that are overwritten below.
    s->dondejugador = 1;
    // Both outside points within sight range: each search casts two sight lines.
    const glm::vec3 at = m.soldier->transform().position();
    // About 10 and 14.5 units from the soldier, one unit below his centre.
    s->pos_arana[0] = at + glm::vec3(0, -1, -10);
    s->pos_arana[1] = at + glm::vec3(8, -1, -12);
    // Without DoNotOptimize the compiler could drop a search whose result is not used.
    for (auto _ : state) benchmark::DoNotOptimize(s->busca_posicion());
}
BENCHMARK(BM_SpawnSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
