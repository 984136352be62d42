// Turns a ZoneModel into scene objects under one root: static geometry with colliders (and
// renderers when the renderer is built), door objects, trigger volumes, lights and anchors,
// plus the navigation input.
//
// Hierarchy under the root (named after the zone):
//   geometry/<zone>_<material>   one static mesh collider (+ renderer) per material group
//   doors/<door>                 trigger box in front of (false doors) or around the doorway;
//                                doors with a doorway carry a ZoneDoorGate (shut to agents
//                                while the leaf is in the way)
//     <hinge>                    the turning part, at the hinge edge, at the sill
//       <leaf>                   the leaf: solid box collider (+ renderer)
//     <padlock> (tagged), <chain>   padlocked doors: on the leaf's free edge, outside face
//   volumes/<inside volume>      one trigger box per building interior
//   volumes/<outside volume>     one trigger of boxes tiling the open ground around the buildings
//   volumes/<closing zone>       one trigger box per padlocked door
//   lights/<light>, anchors/<anchor>
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/world.h"
#include "platform/nav/nav_geometry.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_model.h"

namespace aranea::zone {

struct ZoneBuildOptions {
    bool colliders = true;   // static and door colliders, trigger volumes
    bool renderers = true;   // mesh renderers and lights, when the renderer is part of the build
    int geometry_layer = 0;  // layer of the static geometry and door leaves
};

struct ZoneBuild {
    core::Object* root = nullptr;
    std::vector<ZoneMesh> meshes;      // the geometry's mesh data by material
    nav::NavGeometry nav_geometry;     // walkable input for the navigation mesh
    std::map<std::string, core::Object*> doors;     // door objects by name
    std::map<std::string, core::Object*> volumes;   // trigger objects by name (no door triggers)
    std::map<std::string, core::Object*> anchors;   // anchor objects by name
    std::map<std::string, core::Object*> lights;

    // A door, volume, anchor or light by name; nullptr when none.
    core::Object* find(const std::string& name) const;
};

// True when this build of the library makes renderers (the renderer module is linked).
bool zone_renderers_available();

// Creates the zone's objects in world (in the scene being built, else the active one).
// Fails, creating nothing, when the zone has no name.
core::Result<ZoneBuild> build_zone(core::World& world, const ZoneModel& zone, const ZoneBuildOptions& options = {});

}  // namespace aranea::zone
