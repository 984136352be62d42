// A zone as data: buildings with floors, stairs, walls, openings and doors, the trigger
// volumes, lights and named anchor points. Read by load_zone, turned into objects by the builder.
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace aranea::zone {

// An axis-aligned box by centre and full size (metres).
struct ZoneBox3 {
    glm::vec3 centre{0.0f};
    glm::vec3 size{1.0f};
};

// A hole in a wall: a window (sill above the floor) or a doorway without a leaf.
struct ZoneOpening {
    std::string wall;    // "north", "south", "east", "west" or an inner wall's name
    int floor = 0;       // level it sits on
    float offset = 0;    // m, building-local coordinate of its centre along the wall
    float width = 1.0f;  // m
    float height = 1.0f; // m
    float sill = 0;      // m above the floor surface
};

enum class DoorKind {
    padlocked,  // a leaf in a doorway, held by a padlock until it is shot
    plain,      // a leaf in a doorway, no padlock
    false_door  // a leaf on a solid wall: opens onto nothing
};

struct ZoneDoor {
    std::string name;          // the door object (carries the door's trigger volume)
    std::string hinge;         // the turning object, child of the door
    std::string leaf;          // the leaf with its collider, child of the hinge
    DoorKind kind = DoorKind::plain;
    std::string wall;          // as in ZoneOpening
    int floor = 0;
    float offset = 0;          // m, building-local coordinate of the doorway's centre
    float width = 1.2f;        // m
    float height = 2.2f;       // m
    bool hinge_left = true;    // hinge on the left seen from inside looking out (local -x)
    float trigger_depth = 1.5f;  // m, how far the door's trigger reaches out on each side
    // Padlocked doors only.
    std::string padlock;       // shootable padlock object
    std::string padlock_tag;   // e.g. "Candado1"
    std::string chain;         // chain object
    std::string closing_zone;  // trigger object that closes the door
    ZoneBox3 closing_box;      // building-local
};

// An inner wall: axis-aligned segment on one floor.
struct ZoneWall {
    std::string name;
    int floor = 0;
    glm::vec2 from{0.0f}, to{0.0f};  // building-local (x, z)
    float thickness = 0.2f;          // m
};

// A straight flight from one floor to the next, rising along its direction.
struct ZoneStair {
    std::string name;
    int from_floor = 0;        // rises to from_floor + 1
    glm::vec2 start{0.0f};     // building-local (x, z) of the middle of the bottom edge
    glm::ivec2 direction{0, 1};  // unit axis (x, z) it climbs along
    float width = 1.6f;        // m
    float length = 4.5f;       // m, horizontal run
};

struct ZoneBuilding {
    std::string name;
    glm::vec3 position{0.0f};   // centre of the footprint at ground-floor level
    glm::vec2 size{10.0f};      // footprint (x, z), m
    float floor_height = 3.0f;  // m from one floor surface to the next
    float wall_thickness = 0.3f;
    float slab_thickness = 0.2f;
    std::vector<int> floors;    // levels, 0 = ground floor, negative = below ground
    std::vector<ZoneStair> stairs;
    std::vector<ZoneWall> walls;
    std::vector<ZoneOpening> openings;  // windows and leafless doorways
    std::vector<ZoneDoor> doors;
    std::string inside_volume;  // trigger object covering the interior

    int lowest_floor() const;
    int highest_floor() const;
    // Floor surface height of a level (world).
    float floor_y(int level) const { return position.y + float(level) * floor_height; }
};

struct ZoneLight {
    std::string name;
    bool directional = false;  // else a point light
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};     // degrees; directional lights shine along +z
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;       // m, point lights
};

// Named point of interest ("soldier_start", "chest", "item", "spider_spawn", ...).
struct ZoneAnchor {
    std::string name;
    std::string kind;
    glm::vec3 position{0.0f};
    float yaw = 0;  // degrees about y
};

struct ZoneMaterial {
    std::string name;  // "ground", "floor", "wall", "stair", "roof", "door", ...
    glm::vec4 color{1.0f};
};

struct ZoneModel {
    std::string name;
    glm::vec2 ground_min{-50.0f}, ground_max{50.0f};  // open ground (x, z)
    float ground_y = 0;
    std::string outside_volume = "outside";  // trigger object covering the open ground
    float outside_height = 6.0f;             // m above the ground
    std::vector<ZoneMaterial> materials;
    std::vector<ZoneBuilding> buildings;
    std::vector<ZoneLight> lights;
    std::vector<ZoneAnchor> anchors;

    const ZoneBuilding* building(const std::string& name) const;
    const ZoneAnchor* anchor(const std::string& name) const;
    std::vector<const ZoneAnchor*> anchors_of_kind(const std::string& kind) const;
    // The colour of a material; white when not listed.
    glm::vec4 material_color(const std::string& name) const;
};

}  // namespace aranea::zone
