// Reads a zone data file (assets/zones/<name>.zone.json) into a ZoneModel.
//
// The file is one JSON object. Lengths in metres, angles in degrees, y up, z north.
// Building-local coordinates are relative to the building's "position" (footprint centre at
// ground-floor level). Optional keys show their default.
//
// {
//   "name": "test",                              required
//   "ground": {"min": [x, z], "max": [x, z], "y": 0},   required; open ground rectangle
//   "outside_volume": {"name": "outside", "height": 6},   covers the ground minus buildings
//   "materials": {"wall": [r, g, b, a], ...},    colours of the mesh groups
//   "buildings": [{                              required, may be empty
//     "name": "b1",                              required, unique
//     "position": [x, y, z], "size": [sx, sz],   required
//     "floor_height": 3, "wall_thickness": 0.3, "slab_thickness": 0.2,
//     "floors": [-1, 0, 1, 2],                   required; distinct levels, 0 = ground floor
//     "inside_volume": "<name>_inside",
//     "stairs": [{"name": "s1", "from_floor": 0, "start": [x, z],
//                 "direction": "+x" | "-x" | "+z" | "-z", "width": 1.6, "length": 4.5}],
//     "walls": [{"name": "w1", "floor": 0, "from": [x, z], "to": [x, z], "thickness": 0.2}],
//                                                inner walls, axis-aligned
//     "openings": [{"wall": "north", "floor": 0, "offset": 0, "width": 1, "height": 1,
//                   "sill": 0}],                 windows (sill > 0) and leafless doorways;
//                                                wall is north/south/east/west or an inner
//                                                wall; offset = its centre along the wall
//     "doors": [{"name": "d1", "kind": "padlocked" | "plain" | "false",
//                "wall": "south", "floor": 0, "offset": 0, "width": 1.2, "height": 2.2,
//                "hinge": "<name>_hinge", "leaf": "<name>_leaf", "hinge_side": "left",
//                "trigger_depth": 1.5,
//                "padlock": {"name": "...", "tag": "Candado1", "chain": "..."},
//                "closing_zone": {"name": "...", "centre": [x, y, z], "size": [x, y, z]}}]
//                                                padlock and closing_zone required for
//                                                padlocked doors; false doors cut no hole
//   }],
//   "lights": [{"name": "l1", "type": "point" | "directional", "position": [x, y, z],
//               "rotation": [x, y, z], "color": [r, g, b, a], "intensity": 1, "range": 10}],
//   "anchors": [{"name": "start1", "kind": "soldier_start", "position": [x, y, z], "yaw": 0}]
// }
//
// Anchor positions are world coordinates. Unknown keys are ignored; every name must be unique
// within its kind of thing.
#pragma once
#include <string_view>

#include "platform/core/status.h"
#include "scenes/zone/zone_model.h"

namespace aranea::zone {

// Parses and checks a zone. Fails with the path of the bad field ("buildings[1].doors[0].wall")
// and the reason; never throws.
core::Result<ZoneModel> load_zone(std::string_view text);
// Reads "zones/<name>.zone.json" from the package and parses it.
core::Result<ZoneModel> load_zone_asset(std::string_view name);

}  // namespace aranea::zone
