// A room for physics tests and benchmarks: a triangle-mesh floor, four walls, a flight of
// stairs with a landing, a thin box wall, a zero-thickness mesh wall, a walkable and a steep ramp.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace aranea::physics::testing {

struct RoomLayout {
    static constexpr float half = 20.0f;          // floor and walls: x, z in [-20, 20]
    static constexpr float wall_height = 4.0f;
    static constexpr float wall_thickness = 0.4f;
    static constexpr int floor_cells = 16;        // per side, two triangles a cell
    // Stairs climb along +x from x = stairs_x, centred on z = 0.
    static constexpr float stairs_x = 4.0f;
    static constexpr int steps = 8;
    static constexpr float riser = 0.25f;
    static constexpr float tread = 0.4f;
    static constexpr float stairs_width = 3.0f;
    static constexpr float landing_end = 10.0f;   // the landing runs from the last step to here
    static float landing_height() { return steps * riser; }
    // A thin box wall across z = thin_wall_z (0.1 thick) for x in [-10, 10].
    static constexpr float thin_wall_z = -6.0f;
    static constexpr float thin_wall_thickness = 0.1f;
    // A zero-thickness mesh wall on the plane x = mesh_wall_x for z in [-4, 4].
    static constexpr float mesh_wall_x = -8.0f;
    // Ramps rise along +x and end at x = 0: a walkable one on z in [8, 11], a steep one on
    // z in [13, 16].
    static constexpr float ramp_angle = 30.0f;
    static constexpr float ramp_length = 6.0f;
    static constexpr float steep_angle = 60.0f;
    static constexpr float steep_length = 3.0f;
};

// Two triangles facing +normal side do not matter: both faces collide.
inline void add_quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    uint32_t base = uint32_t(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c, d});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

class TestRoom {
public:
    TestRoom() : world(7) {
        physics = world.add_system<PhysicsWorld>();
        build();
    }

    core::Object* box(const std::string& name, glm::vec3 centre, glm::vec3 size, int layer = 0,
                      bool trigger = false) {
        core::Object* o = world.create(name);
        o->set_layer(layer);
        o->transform().set_position(centre);
        o->add<BoxCollider>(glm::vec3(0.0f), size, trigger);
        return o;
    }

    core::Object* mesh(const std::string& name, const MeshData& data) {
        core::Object* o = world.create(name);
        o->add<MeshCollider>(data.vertices, data.indices);
        return o;
    }

    // A soldier-sized controller with its feet at `feet`.
    CharacterController* controller(const std::string& name, glm::vec3 feet) {
        core::Object* o = world.create(name);
        o->transform().set_position(feet);
        return o->add<CharacterController>(0.4f, 1.8f, glm::vec3(0, 0.9f, 0));
    }

    // One physics step of 0.02 s (one frame of that length).
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.tick(0.02f);
    }

    // Height of the walkable ramp's surface at x (0 off the ramp's foot).
    static float ramp_height(float x) {
        float start = -RoomLayout::ramp_length;
        if (x <= start) return 0;
        return (x - start) * std::tan(glm::radians(RoomLayout::ramp_angle));
    }

    core::World world;
    PhysicsWorld* physics = nullptr;
    int floor_triangles = 0;

private:
    void build() {
        using L = RoomLayout;
        MeshData floor;
        const float cell = 2 * L::half / L::floor_cells;
        for (int i = 0; i < L::floor_cells; ++i)
            for (int k = 0; k < L::floor_cells; ++k) {
                float x0 = -L::half + i * cell, z0 = -L::half + k * cell;
                add_quad(floor, {x0, 0, z0}, {x0, 0, z0 + cell}, {x0 + cell, 0, z0 + cell}, {x0 + cell, 0, z0});
            }
        floor_triangles = int(floor.indices.size() / 3);
        mesh("floor", floor);

        const float h = L::wall_height, t = L::wall_thickness, s = L::half;
        box("wall_east", {s + t / 2, h / 2, 0}, {t, h, 2 * s + 2 * t});
        box("wall_west", {-s - t / 2, h / 2, 0}, {t, h, 2 * s + 2 * t});
        box("wall_north", {0, h / 2, s + t / 2}, {2 * s, h, t});
        box("wall_south", {0, h / 2, -s - t / 2}, {2 * s, h, t});

        for (int i = 0; i < L::steps; ++i) {
            float top = (i + 1) * L::riser;
            box("step" + std::to_string(i), {L::stairs_x + (i + 0.5f) * L::tread, top / 2, 0},
                {L::tread, top, L::stairs_width});
        }
        const float landing_start = L::stairs_x + L::steps * L::tread;
        box("landing", {(landing_start + L::landing_end) / 2, L::landing_height() / 2, 0},
            {L::landing_end - landing_start, L::landing_height(), L::stairs_width});

        box("thin_wall", {0, 1.5f, L::thin_wall_z}, {20, 3, L::thin_wall_thickness});

        MeshData wall;
        add_quad(wall, {L::mesh_wall_x, 0, -4}, {L::mesh_wall_x, 3, -4}, {L::mesh_wall_x, 3, 4}, {L::mesh_wall_x, 0, 4});
        mesh("mesh_wall", wall);

        MeshData ramps;
        float rh = L::ramp_length * std::tan(glm::radians(L::ramp_angle));
        add_quad(ramps, {-L::ramp_length, 0, 8}, {-L::ramp_length, 0, 11}, {0, rh, 11}, {0, rh, 8});
        float sh = L::steep_length * std::tan(glm::radians(L::steep_angle));
        add_quad(ramps, {-L::steep_length, 0, 13}, {-L::steep_length, 0, 16}, {0, sh, 16}, {0, sh, 13});
        mesh("ramps", ramps);
    }
};

}  // namespace aranea::physics::testing
