// The pieces the "Local" scene is assembled from (internal to the scenes library).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/nav/nav_geometry.h"

namespace aranea::core { class World; class SceneBuild; }
namespace aranea::match { class NuevaArana1; class DirectorBase; }
namespace aranea::zone { struct ZoneModel; struct ZoneBuild; struct ZoneDoor; }
namespace aranea::world { class PadlockDoor; class ClosingZone; }
namespace aranea::audio { class AudioClip; }

namespace aranea::scenes::local {

struct LocalTunables {
    static constexpr int marker_layer = 12;        // map markers: only the map camera draws it
    static constexpr int roof_layer = 13;          // roofs: every camera but the map's draws it
    static constexpr float map_camera_height = 45;  // m above the ground (less fog on the map)
    static constexpr float map_camera_size = 28;    // half the map view's height in metres
    static constexpr int map_texture = 512;         // px, square
    static constexpr glm::vec3 parking{0, -200, 0}; // out-of-play place of pickups and trophy
};

// Copies a target's x and z (and y plus offset when follow_y) every frame.
class Seguir : public core::ComponentOf<Seguir> {
public:
    core::Ref<core::Object> target;
    glm::vec3 offset{0.0f};
    bool follow_y = false;
    bool follow_yaw = false;   // turns with the target about the vertical (heading markers)
    float yaw_offset = 0;      // degrees added to the target's heading
    void late_update() override;
};

// Draws the movement stick (base and knob) where the touch controls put it, and keeps touches
// that start on a button away from the stick and the look pad.
class MandosVista : public core::ComponentOf<MandosVista> {
public:
    core::Ref<core::Object> base, knob;  // UI images under a full-screen parent
    void awake() override;
    void on_destroy() override;
    void late_update() override;
};

struct Zones {
    core::Object* campo1 = nullptr;
    core::Object* campo2 = nullptr;
    core::Object* puerta11 = nullptr;
    core::Object* puerta21 = nullptr;
    nav::NavGeometry nav;  // both zones, disjoint in space
};

// Both zones, hidden, with their doors, volumes and side trackers wired to director.
Zones build_zones(core::World& w, core::Object* director);
// The map's picture of a zone: its walls cut at the entrance floor in a light ink and its
// doorways in orange, drawn only for the map camera, over roofs the map camera does not draw.
void build_map_outline(core::World& w, core::Object* zone_root, const zone::ZoneModel& model);
// The zone as the map camera sees it: roofs on the roof layer, then the outline above.
void map_view_of_zone(core::World& w, zone::ZoneBuild& zb, const zone::ZoneModel& model);
// Only the map camera draws markers and outlines: every other camera on `root` and below it,
// active or not, stops drawing their layer.
void keep_markers_to_map(core::Object& root, const core::Object* map_camera);
// The same for every object of the world (scene build time: it walks them all).
void keep_markers_to_map(core::World& w, const core::Object* map_camera);
// Open and close clips sliding a leaf into the wall on its hinge side (it never sweeps the
// doorway, so it cannot shove the soldier who opened it), with the door's sound source.
void add_door_clips(core::Object& door, const zone::ZoneDoor& d, const char* open, const char* close);
// The padlock's or chain's break clip: the broken part shrinks away (scale only).
void add_break_clip(core::Object* part, const char* name);
// The parts of a padlocked door both match scenes wire alike: leaf clips, padlock and chain,
// hinge, sounds and its closing zone (`zone` on `zone_object`; both may be null).
void wire_padlock_door(core::Object& door, const zone::ZoneDoor& d, world::PadlockDoor& pd,
                       core::Object* zone_object, world::ClosingZone* zone,
                       std::shared_ptr<audio::AudioClip> open_clip, std::shared_ptr<audio::AudioClip> close_clip);
// The map view (picture and floor labels) and the spider warning over it, as both match screens
// show them; fills the director's references to them.
void build_map_view(core::World& w, match::DirectorBase& d, core::Object* match_screen, core::Object* root);
// The hit and kill marks at the crosshair and the bite arcs at the edges, over the match screen.
void build_hud_marks(core::World& w, match::DirectorBase& d, core::Object* root);
// The scene's navigation mesh, built (or read from its cache) off the main thread; `who` names
// the scene in a failure.
void build_nav_in_background(core::SceneBuild& b, nav::NavGeometry geometry, const char* who);
// The trophy, medkit, map item, skeleton with its four variants, the weather with bolts and
// rain, the map camera with its markers.
struct Props {
    core::Object* trofeo = nullptr;
    core::Object* botiquin = nullptr;
    core::Object* mapa = nullptr;
    core::Object* esqueleto = nullptr;
    std::vector<core::Object*> variantes;
    core::Object* relampago = nullptr;
    core::Object* camaramap = nullptr;
    core::Object* punto_muni = nullptr;
    core::Object* punto_trofeo = nullptr;
};
Props build_props(core::World& w, core::Object* director);
// Hands the props both directors hold to the director (the weather stays with the caller).
void give_props(match::DirectorBase& director, const Props& props);
// The soldier and the six spiders.
struct Actors {
    core::Object* player = nullptr;
    std::vector<core::Object*> spiders;
};
Actors build_actors(core::World& w, core::Object* director, const std::string& table);
// The match screens, wired to the director's settings and operations.
void build_ui(core::World& w, match::NuevaArana1& director);
// The touch stick drawn where it is sensed, a layer over the match screen.
void build_touch_stick(core::World& w, core::Object* match_screen);

}  // namespace aranea::scenes::local
