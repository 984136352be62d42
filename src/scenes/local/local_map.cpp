#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_system.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/local/local_parts.h"
#include "scenes/zone/zone_builder.h"
#include "scenes/zone/zone_geometry.h"

namespace aranea::scenes::local {
namespace {

// Height above a building's entrance floor where the outline cuts its walls: under every window
// sill, so a doorway is the only gap the outline shows.
constexpr float kCutHeight = 0.5f;
// Metres added to each side of a wall, so an outline is a few map pixels wide.
constexpr float kWallPad = 0.3f;
constexpr render::Color kWallInk{0.92f, 0.9f, 0.82f, 1};
constexpr render::Color kDoorInk{1.0f, 0.55f, 0.1f, 1};

int entrance_floor(const zone::ZoneBuilding& b) {
    int f = 0;
    bool any = false;
    for (const zone::ZoneDoor& d : b.doors)
        if (!any || d.floor < f) f = d.floor, any = true;
    return f;
}

core::Object* flat(core::World& w, core::Object* parent, const char* name, const zone::ZoneMesh& m, render::Color c) {
    auto mesh = std::make_shared<render::Mesh>();
    mesh->positions = m.positions;
    mesh->normals = m.normals;
    mesh->uvs = m.uvs;
    mesh->colors.assign(m.positions.size(), glm::vec4(1.0f));
    mesh->indices = m.indices;
    mesh->mark_changed();
    core::Object* o = w.create(name, parent);
    o->set_layer(LocalTunables::marker_layer);
    // Unlit: a wall reads the same on a dark night as under the lightning.
    o->add<render::MeshRenderer>(mesh, std::make_shared<render::Material>(c, false));
    return o;
}

}  // namespace

void keep_markers_to_map(core::Object& root, const core::Object* map_camera) {
    if (&root != map_camera)
        if (auto* cam = root.get<render::Camera>()) cam->culling_mask &= ~(1u << LocalTunables::marker_layer);
    for (core::Transform* ch : root.transform().children()) keep_markers_to_map(ch->object(), map_camera);
}

void keep_markers_to_map(core::World& w, const core::Object* map_camera) {
    for (auto& o : w.objects())
        if (&*o != map_camera)
            if (auto* cam = o->get<render::Camera>()) cam->culling_mask &= ~(1u << LocalTunables::marker_layer);
}

void build_nav_in_background(core::SceneBuild& b, nav::NavGeometry geometry, const char* who) {
    auto shared = std::make_shared<nav::NavGeometry>(std::move(geometry));
    auto mesh = std::make_shared<std::shared_ptr<nav::NavMesh>>();
    core::World& w = b.world();
    std::string where = who;
    b.background(
        [shared, mesh, where] {
            // A little more clearance than the soldier's capsule, so paths never graze a jamb.
            nav::NavBuildSettings settings;
            settings.agent_radius = 0.5f;
            auto built = nav::NavMesh::load_or_build(*shared, settings);
            if (built) *mesh = built.value();
            else core::log_error(where, "navigation mesh: " + built.why());
        },
        [&w, mesh] {
            if (auto* navsys = w.system<nav::NavSystem>()) navsys->set_mesh(*mesh);
        });
}

void map_view_of_zone(core::World& w, zone::ZoneBuild& zb, const zone::ZoneModel& model) {
    // The roof's picture moves to a child on the roof layer; its collider stays where rain,
    // shots and sight lines look for it.
    if (core::Transform* roof = zb.root->transform().find("geometry/" + model.name + "_roof"))
        if (auto* r = roof->object().get<render::MeshRenderer>()) {
            core::Object* look = w.create(model.name + "_roof_vista", &roof->object());
            look->set_layer(LocalTunables::roof_layer);
            look->add<render::MeshRenderer>(r->mesh, r->material);
            r->set_enabled(false);
        }
    build_map_outline(w, zb.root, model);
}

void build_map_outline(core::World& w, core::Object* zone_root, const zone::ZoneModel& model) {
    if (!zone_root) return;
    zone::ZoneMesh walls, doors;
    const auto solids = zone::zone_solids(model);
    for (const zone::ZoneBuilding& b : model.buildings) {
        const float cut = b.floor_y(entrance_floor(b)) + kCutHeight;
        const float top = b.floor_y(b.highest_floor() + 1) + 0.5f;  // over the hidden roof
        for (const zone::ZoneSolid& s : solids) {
            if (s.owner != b.name || s.material != "wall" || s.min.y > cut || s.max.y < cut) continue;
            walls.add_box({s.min.x - kWallPad, top, s.min.z - kWallPad}, {s.max.x + kWallPad, top + 0.1f, s.max.z + kWallPad},
                          glm::vec4(1.0f));
        }
        for (const zone::ZoneDoor& d : b.doors) {
            if (d.floor != entrance_floor(b)) continue;
            const zone::ZoneBox3 g = zone::door_gate_box(b, d);
            const glm::vec3 lo = g.centre - g.size / 2.0f, hi = g.centre + g.size / 2.0f;
            doors.add_box({lo.x, top + 0.05f, lo.z}, {hi.x, top + 0.15f, hi.z}, glm::vec4(1.0f));
        }
    }
    if (!walls.indices.empty()) flat(w, zone_root, "mapa_muros", walls, kWallInk);
    if (!doors.indices.empty()) flat(w, zone_root, "mapa_puertas", doors, kDoorInk);
}

}  // namespace aranea::scenes::local
