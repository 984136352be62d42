// The static solids of a zone as boxes, and what is made of them: render mesh data grouped by
// material and the navigation input. Pure data; no scene objects.
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/nav/nav_geometry.h"
#include "scenes/zone/zone_model.h"

namespace aranea::zone {

struct ZoneTunables {
    static constexpr float max_step_rise = 0.17f;  // m, stairs get as many steps as this needs
    static constexpr float ground_depth = 0.5f;    // m, thickness of the ground slab
    static constexpr float leaf_thickness = 0.08f; // m, door leaves
    static constexpr float doorstep_depth = 2.5f;  // m, outside box before a doorway, out from the wall
    static constexpr float doorstep_margin = 1.2f; // m, the doorstep's reach beyond each jamb
    static constexpr float gate_reach = 0.3f;      // m, a doorway's gate beyond each face of its wall
};

// One solid: an axis-aligned box (world metres) with its material group.
struct ZoneSolid {
    glm::vec3 min{0.0f}, max{0.0f};
    std::string material;  // "ground", "floor", "wall", "stair", "roof"
    std::string owner;     // building name, or "" for the open ground
};

// Plain mesh data for a renderer. Triangles are wound clockwise seen from their front, and
// cross(b - a, c - a) points along the normal. uvs: 1 unit a metre.
struct ZoneMesh {
    std::string name;      // "<zone>_<material>"
    std::string material;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<uint32_t> indices;
    // Appends a box with outward faces in colour c.
    void add_box(const glm::vec3& min, const glm::vec3& max, const glm::vec4& c);
    size_t triangle_count() const { return indices.size() / 3; }
};

// Every static solid: ground minus footprints, floor slabs minus stair holes, outer and inner
// walls minus openings, stair steps, roofs. Door leaves are not included (they move).
std::vector<ZoneSolid> zone_solids(const ZoneModel& zone);
// The solids as one mesh per material, in a fixed material order.
std::vector<ZoneMesh> zone_meshes(const ZoneModel& zone);
// The solids as navigation input, with a gate in each doorway that has a leaf.
nav::NavGeometry zone_nav_geometry(const ZoneModel& zone);

// Where things go (world space), shared by the builder and the tests.
struct DoorPlacement {
    glm::vec3 position{0.0f};  // middle of the doorway's sill
    float yaw = 0;             // degrees: the door's +z points out of the building
};
DoorPlacement place_door(const ZoneBuilding& b, const ZoneDoor& d);
// The doorway of a door with a leaf (padlocked or plain) as a navigation gate box (world).
ZoneBox3 door_gate_box(const ZoneBuilding& b, const ZoneDoor& d);
// The interior box of a building (inside its walls, lowest floor to under the roof).
ZoneBox3 inside_box(const ZoneBuilding& b);
// The open ground cut into boxes around the building footprints, outside_height tall; every
// outer doorway has one box before it that no seam crosses.
std::vector<ZoneBox3> outside_boxes(const ZoneModel& zone);

}  // namespace aranea::zone
