// A small single-player match for the soldier and spider tests: a walled yard around the
// zone-1 start with real physics and navigation, the real director, the real soldier and
// spiders built by their prefabs, and the touch axes injected through the input system.
#pragma once
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/estado_juego1.h"
#include "match/nueva_arana1.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "soldier/car_controler_single1.h"
#include "soldier/soldier_prefab.h"
#include "spiders/ai_spider2.h"
#include "spiders/spider_prefab.h"

namespace aranea::test {

inline constexpr float kStep = 0.02f;                  // s, one frame = one physics step
inline const glm::vec3 kStart{0.0f, 1.21f, 140.0f};    // zone-1 start of the soldier

// Four spawn points of one spider: two outside, two inside.
struct SpawnRows {
    glm::vec3 p[4];
};

class LocalMatch : public ::testing::Test {
protected:
    void SetUp() override {
        // One flat folder: a case name of a parameterised test holds a '/'.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir_ = std::filesystem::temp_directory_path() / ("aranea-actors-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        core::DataDir::set(dir_.string());
        core::Preferences::reset();
        frame::EstadoJuego1::estadoJuego1 = nullptr;
        match::NuevaArana1::num_click2 = 0;
        geometry = {};
        spider_objs.clear();
        spiders.clear();

        world = std::make_unique<core::World>(7);
        phys = world->add_system<physics::PhysicsWorld>();
        nav = world->add_system<nav::NavSystem>();
        input = world->add_system<input::InputSystem>(input::InputOptions{false});
        // The yard: floor around the start and a wall ring.
        add_block({-60, -1, 80}, {60, 0, 200});
        add_block({-61, 0, 79}, {-60, 4, 201});
        add_block({60, 0, 79}, {61, 4, 201});
        add_block({-61, 0, 79}, {61, 4, 80});
        add_block({-61, 0, 200}, {61, 4, 201});
    }
    void TearDown() override {
        world.reset();
        frame::EstadoJuego1::estadoJuego1 = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A solid block (collider and navigation obstacle) on a layer, before build().
    core::Object* add_block(glm::vec3 lo, glm::vec3 hi, int layer = 0, bool on_nav = true) {
        core::Object* o = world->create("bloque");
        o->set_layer(layer);
        o->transform().set_position((lo + hi) * 0.5f);
        o->add<physics::BoxCollider>(glm::vec3(0.0f), hi - lo);
        if (on_nav) geometry.add_box(lo, hi);
        return o;
    }

    // Builds navigation, director, soldier and n spiders with their spawn rows (zone 1).
    void build(const std::vector<SpawnRows>& spawns) {
        auto mesh = nav::NavMesh::build(geometry);
        ASSERT_TRUE(mesh.is_ok()) << mesh.why();
        nav->set_mesh(mesh.value());

        std::ostringstream t;
        for (size_t i = 0; i < spawns.size(); ++i)
            for (int k = 0; k < 4; ++k)
                t << "1;Spider" << (i + 1) << ";" << k << ";" << spawns[i].p[k].x << ";" << spawns[i].p[k].y << ";"
                  << spawns[i].p[k].z << "\n";
        table = t.str();

        core::Object* state = world->create("EstadoJuego1");
        state->add<frame::EstadoJuego1>();

        director_obj = world->create("nueva_arana");
        director_obj->set_active(false);
        director = director_obj->add<match::NuevaArana1>();
        player = soldier::build_player1(*world, director_obj);
        soldier = player->get<soldier::CarControlerSingle1>();
        for (size_t i = 0; i < spawns.size(); ++i) {
            spiders::Spider2Setup s;
            s.index = int(i) + 1;
            s.player = player;
            s.director = director_obj;
            s.table_text = table;
            core::Object* o = spiders::build_spider2(*world, s);
            spider_objs.push_back(o);
            spiders.push_back(o->get<spiders::AiSpider2>());
            director->aranas.push_back(o);
        }
        director->player = player;
        director->csvFile = table;
        director_obj->set_active(true);
        tick(kStep);
    }

    // Chooses the level and zone 1 through the director's buttons and runs into the match.
    void start_match(int level) {
        if (level == 1) director->Level1();
        if (level == 2) director->Level2();
        if (level == 3) director->Level3();
        director->Campo01();
        for (int i = 0; i < 200 && !director->comenzando; ++i) tick(kStep);
        ASSERT_TRUE(director->comenzando);
    }

    void tick(float seconds) {
        int n = std::max(1, int(std::lround(seconds / kStep)));
        for (int i = 0; i < n; ++i) world->tick(kStep);
    }
    template <class F>
    bool run_until(F&& pred, float seconds) {
        for (float t = 0; t < seconds; t += kStep) {
            world->tick(kStep);
            if (pred()) return true;
        }
        return false;
    }

    // Pitches the view so the muzzle points at p (one step of the look pad's y).
    void aim_pitch_at(const glm::vec3& p) {
        glm::vec3 from = soldier->Puntodisparo->transform().position();
        glm::vec3 d = p - from;
        float want = glm::degrees(std::atan2(d.y, glm::length(glm::vec2(d.x, d.z))));  // + up
        float delta = want - soldier->rotation;
        input->set_axis("Touchpad", 0, delta / soldier::SoldierTunables::pitch_gain);
        tick(kStep);
        input->clear_axis("Touchpad");
    }
    // Turns the soldier (look pad x for one step) so its view faces p, and lets the yaw settle.
    void aim_yaw_at(const glm::vec3& p, float settle = 1.0f) {
        glm::vec3 d = p - player->transform().position();
        float want = glm::degrees(std::atan2(-d.x, -d.z));
        for (int i = 0; i < 200; ++i) {
            float delta = std::remainder(want - soldier->Value, 360.0f);
            if (std::abs(delta) < 1e-3f) break;
            input->set_axis("Touchpad", glm::clamp(delta / (soldier->RotSpeed * soldier->RotFric), -1.0f, 1.0f), 0);
            tick(kStep);
        }
        input->clear_axis("Touchpad");
        tick(settle);
    }
    // One press of the fire button aimed at the spider's body, and the step that fires it.
    void shoot(spiders::AiSpider2* s) {
        aim_pitch_at(s->transform().position() + glm::vec3(0, 0.6f, 0));
        director->disparo();
        tick(kStep);
    }

    std::filesystem::path dir_;
    std::unique_ptr<core::World> world;
    physics::PhysicsWorld* phys = nullptr;
    nav::NavSystem* nav = nullptr;
    input::InputSystem* input = nullptr;
    nav::NavGeometry geometry;
    std::string table;
    core::Object* director_obj = nullptr;
    match::NuevaArana1* director = nullptr;
    core::Object* player = nullptr;
    soldier::CarControlerSingle1* soldier = nullptr;
    std::vector<core::Object*> spider_objs;
    std::vector<spiders::AiSpider2*> spiders;
};

}  // namespace aranea::test
