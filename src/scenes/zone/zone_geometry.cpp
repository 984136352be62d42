/*
 * Turns the zone model into plain shapes: solid boxes, meshes per material, navigation input, door
 * placements and trigger boxes. zone_solids is the common source: it cuts footprints out of the
 * ground and has building_solids add slabs, roof, walls and stairs, and both zone_meshes and
 * zone_nav_geometry build from its result. Cutting goes through subtract, which works on flat
 * rectangles and serves ground plans and upright walls alike. place_door fixes where a door
 * stands, and door_gate_box derives the gate from it. Results are in world coordinates, and no
 * state is kept between calls.
 */
#include "scenes/zone/zone_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace aranea::zone {
namespace {

// A flat rectangle, with x and z on the ground; for walls x is the distance along the wall and z
// the height. contains leaves the edges out, so a point on a shared border is in neither
// neighbour.
struct Rect {
    float x0, z0, x1, z1;
    bool contains(float x, float z) const { return x > x0 && x < x1 && z > z0 && z < z1; }
};

// r minus the holes, as few rectangles as a row-then-column merge gives.
std::vector<Rect> subtract(const Rect& r, const std::vector<Rect>& holes) {
    // Hole edges inside r split it into a grid, and a cell is kept or dropped whole by testing its
    // centre. Edges outside r are ignored, so a hole may stick out. A 10 by 10 square with a hole
    // from 4 to 6 both ways is cut at 0, 4, 6 and 10 and gives four rectangles: a full strip, two
    // side pieces and another full strip.
    std::vector<float> xs{r.x0, r.x1}, zs{r.z0, r.z1};
    for (const Rect& h : holes) {
        for (float x : {h.x0, h.x1})
            if (x > r.x0 && x < r.x1) xs.push_back(x);
        for (float z : {h.z0, h.z1})
            if (z > r.z0 && z < r.z1) zs.push_back(z);
    }
    // Edges closer than 1e-5 count as one; otherwise rounding would leave sliver cells.
    auto uniq = [](std::vector<float>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(), [](float a, float b) { return std::abs(a - b) < 1e-5f; }), v.end());
    };
    uniq(xs);
    uniq(zs);
    std::vector<Rect> rows;  // runs per row, rows in z order
    std::vector<Rect> out;
    for (size_t j = 0; j + 1 < zs.size(); ++j) {
        std::vector<Rect> runs;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            float cx = (xs[i] + xs[i + 1]) / 2, cz = (zs[j] + zs[j + 1]) / 2;
            bool cut = std::any_of(holes.begin(), holes.end(), [&](const Rect& h) { return h.contains(cx, cz); });
            if (cut) continue;
            if (!runs.empty() && std::abs(runs.back().x1 - xs[i]) < 1e-5f) runs.back().x1 = xs[i + 1];
            else runs.push_back({xs[i], zs[j], xs[i + 1], zs[j + 1]});
        }
        // Extend a run of the previous row when it has the same x extent.
        std::vector<Rect> next;
        for (Rect run : runs) {
            auto it = std::find_if(rows.begin(), rows.end(), [&](const Rect& p) {
                return std::abs(p.x0 - run.x0) < 1e-5f && std::abs(p.x1 - run.x1) < 1e-5f &&
                       std::abs(p.z1 - run.z0) < 1e-5f;
            });
            // A match takes over the older start and leaves rows, so it grows instead of being
            // output. What stays in rows found no continuation and is finished, so it goes to out
            // before next replaces it.
            if (it != rows.end()) {
                run.z0 = it->z0;
                rows.erase(it);
            }
            next.push_back(run);
        }
        out.insert(out.end(), rows.begin(), rows.end());
        rows = std::move(next);
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// Walls must lie along an axis with exactly equal coordinates: one whose y values differ at all is
// handled as running along z at from.x.
bool along_x(const ZoneWall& w) { return w.from.y == w.to.y; }

// A wall as a rectangle in (along, up) with a fixed across span, cut by its openings.
struct WallSpan {
    bool along_x;        // runs along x (else along z)
    float u0, u1;        // along-wall extent (world)
    float y0, y1;        // height extent
    float c0, c1;        // across extent (world)
    std::vector<Rect> holes;  // in (u, y)
};

void emit_wall(const WallSpan& w, const std::string& owner, std::vector<ZoneSolid>& out) {
    for (const Rect& r : subtract({w.u0, w.y0, w.u1, w.y1}, w.holes)) {
        ZoneSolid s;
        s.material = "wall";
        s.owner = owner;
        if (w.along_x) {
            s.min = {r.x0, r.z0, w.c0};
            s.max = {r.x1, r.z1, w.c1};
        } else {
            s.min = {w.c0, r.z0, r.x0};
            s.max = {w.c1, r.z1, r.x1};
        }
        out.push_back(s);
    }
}

// direction is taken as a unit step along one axis; swapping its components gives the sideways
// axis. Start (1, 2), direction (1, 0), length 3 and width 1 give x 1 to 4 and z 1.5 to 2.5 before
// the building's position is added.
Rect stair_rect(const ZoneBuilding& b, const ZoneStair& s) {
    glm::vec2 end = s.start + glm::vec2(s.direction) * s.length;
    glm::vec2 side = glm::vec2(std::abs(s.direction.y), std::abs(s.direction.x)) * (s.width / 2);
    glm::vec2 lo = glm::min(s.start, end) - side, hi = glm::max(s.start, end) + side;
    return {lo.x + b.position.x, lo.y + b.position.z, hi.x + b.position.x, hi.y + b.position.z};
}

void building_solids(const ZoneBuilding& b, std::vector<ZoneSolid>& out) {
    const float t = b.wall_thickness, slab = b.slab_thickness;
    const glm::vec2 half = b.size / 2.0f;
    const float px = b.position.x, pz = b.position.z;
    const int lo = b.lowest_floor(), hi = b.highest_floor();
    // floor_y is the walking surface, so a slab lies below it. Walls run from under the lowest
    // slab to the underside of the roof, whose top is where the next floor would be.
    const float wall_bottom = b.floor_y(lo) - slab;
    const float wall_top = b.floor_y(hi + 1) - slab;
    const Rect inner{px - half.x + t, pz - half.y + t, px + half.x - t, pz + half.y - t};

    // Floor slabs, holed above each flight.
    for (int level : b.floors) {
        // A flight cuts the floor it arrives at: one from floor 0 opens the slab of floor 1.
        std::vector<Rect> holes;
        for (const ZoneStair& s : b.stairs)
            if (s.from_floor + 1 == level) holes.push_back(stair_rect(b, s));
        for (const Rect& r : subtract(inner, holes))
            out.push_back({{r.x0, b.floor_y(level) - slab, r.z0}, {r.x1, b.floor_y(level), r.z1}, "floor", b.name});
    }
    // Roof over the whole footprint.
    out.push_back({{px - half.x, wall_top, pz - half.y}, {px + half.x, wall_top + slab, pz + half.y}, "roof", b.name});

    // Outer walls: north and south run the full length, east and west fit between them.
    auto holes_for = [&](const std::string& wall, float base) {
        // base is the building's centre on the wall's own axis: x for north and south, z for east
        // and west. With base 10, offset 2 and width 1.2 the hole spans 11.4 to 12.6. False doors
        // cut nothing, so the wall behind them stays whole.
        std::vector<Rect> holes;
        for (const ZoneOpening& o : b.openings)
            if (o.wall == wall) {
                float y = b.floor_y(o.floor) + o.sill;
                holes.push_back({base + o.offset - o.width / 2, y, base + o.offset + o.width / 2, y + o.height});
            }
        for (const ZoneDoor& d : b.doors)
            if (d.wall == wall && d.kind != DoorKind::false_door) {
                float y = b.floor_y(d.floor);
                holes.push_back({base + d.offset - d.width / 2, y, base + d.offset + d.width / 2, y + d.height});
            }
        return holes;
    };
    emit_wall({true, px - half.x, px + half.x, wall_bottom, wall_top, pz + half.y - t, pz + half.y, holes_for("north", px)},
              b.name, out);
    emit_wall({true, px - half.x, px + half.x, wall_bottom, wall_top, pz - half.y, pz - half.y + t, holes_for("south", px)},
              b.name, out);
    emit_wall({false, pz - half.y + t, pz + half.y - t, wall_bottom, wall_top, px + half.x - t, px + half.x, holes_for("east", pz)},
              b.name, out);
    emit_wall({false, pz - half.y + t, pz + half.y - t, wall_bottom, wall_top, px - half.x, px - half.x + t, holes_for("west", pz)},
              b.name, out);

    for (const ZoneWall& w : b.walls) {
        bool ax = along_x(w);
        float base = ax ? px : pz;
        WallSpan span;
        span.along_x = ax;
        span.u0 = (ax ? std::min(w.from.x, w.to.x) : std::min(w.from.y, w.to.y)) + base;
        span.u1 = (ax ? std::max(w.from.x, w.to.x) : std::max(w.from.y, w.to.y)) + base;
        span.y0 = b.floor_y(w.floor);
        span.y1 = b.floor_y(w.floor + 1) - slab;
        float c = ax ? w.from.y + pz : w.from.x + px;
        span.c0 = c - w.thickness / 2;
        span.c1 = c + w.thickness / 2;
        span.holes = holes_for(w.name, base);
        emit_wall(span, b.name, out);
    }

    // Stairs: solid steps from the lower floor up to each tread.
    for (const ZoneStair& s : b.stairs) {
        // The fewest equal steps that keep the rise within the limit. With a height of 3 and a
        // limit of 0.25 that is 12; the 1e-4 keeps a quotient rounded to 12.00001 from becoming
        // 13.
        const int n = std::max(1, int(std::ceil(b.floor_height / ZoneTunables::max_step_rise - 1e-4f)));
        const float rise = b.floor_height / float(n), run = s.length / float(n);
        const float base_y = b.floor_y(s.from_floor);
        const glm::vec2 dir(s.direction);
        const glm::vec2 side = glm::vec2(std::abs(dir.y), std::abs(dir.x)) * (s.width / 2);
        for (int i = 0; i < n; ++i) {
            glm::vec2 a = s.start + dir * (run * float(i)), c = s.start + dir * (run * float(i + 1));
            glm::vec2 lo2 = glm::min(a, c) - side, hi2 = glm::max(a, c) + side;
            out.push_back({{lo2.x + px, base_y, lo2.y + pz},
                           {hi2.x + px, base_y + rise * float(i + 1), hi2.y + pz},
                           "stair", b.name});
        }
    }
}

std::vector<Rect> footprints(const ZoneModel& z) {
    std::vector<Rect> out;
    for (const ZoneBuilding& b : z.buildings)
        out.push_back({b.position.x - b.size.x / 2, b.position.z - b.size.y / 2, b.position.x + b.size.x / 2,
                       b.position.z + b.size.y / 2});
    return out;
}

// The ground in front of each doorway a walker can pass through on an outer wall: the
// doorway's width plus a margin either side, reaching out from the wall's face.
std::vector<Rect> doorsteps(const ZoneBuilding& b) {
    std::vector<Rect> out;
    const glm::vec2 half = b.size / 2.0f;
    const float px = b.position.x, pz = b.position.z;
    const float d = ZoneTunables::doorstep_depth, m = ZoneTunables::doorstep_margin;
    auto add = [&](const std::string& wall, float offset, float width) {
        const float lo = offset - width / 2 - m, hi = offset + width / 2 + m;
        if (wall == "north") out.push_back({px + lo, pz + half.y, px + hi, pz + half.y + d});
        else if (wall == "south") out.push_back({px + lo, pz - half.y - d, px + hi, pz - half.y});
        else if (wall == "east") out.push_back({px + half.x, pz + lo, px + half.x + d, pz + hi});
        else if (wall == "west") out.push_back({px - half.x - d, pz + lo, px - half.x, pz + hi});
    };
    // An opening counts when it is on floor 0 and its sill is lower than two step rises. A wall
    // name other than the four sides matches no branch in add, so inner walls get no doorstep.
    for (const ZoneOpening& o : b.openings)
        if (o.sill < ZoneTunables::max_step_rise * 2 && o.floor == 0) add(o.wall, o.offset, o.width);
    for (const ZoneDoor& dr : b.doors)
        if (dr.kind != DoorKind::false_door && dr.floor == 0) add(dr.wall, dr.offset, dr.width);
    return out;
}

}  // namespace

// Corner numbers are bits: 1 picks hi.x, 2 hi.y and 4 hi.z, so corner 5 is (hi.x, lo.y, hi.z).
// Faces share no vertices, because each needs its own normal; a box adds 24 vertices and 36
// indices, shifted by base past the boxes before it.
void ZoneMesh::add_box(const glm::vec3& lo, const glm::vec3& hi, const glm::vec4& c) {
    // Per face: normal, then the four corners in outward-cross order, uv axes.
    struct Face { glm::vec3 n; int corners[4]; int u, v; };
    static const Face faces[6] = {
        {{-1, 0, 0}, {0, 4, 6, 2}, 2, 1}, {{1, 0, 0}, {1, 3, 7, 5}, 2, 1},
        {{0, -1, 0}, {0, 1, 5, 4}, 0, 2}, {{0, 1, 0}, {2, 6, 7, 3}, 0, 2},
        {{0, 0, -1}, {0, 2, 3, 1}, 0, 1}, {{0, 0, 1}, {4, 5, 7, 6}, 0, 1},
    };
    for (const Face& f : faces) {
        uint32_t base = uint32_t(positions.size());
        for (int k : f.corners) {
            glm::vec3 p((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
            positions.push_back(p);
            normals.push_back(f.n);
            // Texture coordinates are the position itself, so the pattern keeps its scale whatever
            // the box size and runs on across neighbouring boxes.
            uvs.push_back({p[f.u], p[f.v]});
            colors.push_back(c);
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

std::vector<ZoneSolid> zone_solids(const ZoneModel& z) {
    std::vector<ZoneSolid> out;
    for (const Rect& r : subtract({z.ground_min.x, z.ground_min.y, z.ground_max.x, z.ground_max.y}, footprints(z)))
        out.push_back({{r.x0, z.ground_y - ZoneTunables::ground_depth, r.z0}, {r.x1, z.ground_y, r.z1}, "ground", ""});
    for (const ZoneBuilding& b : z.buildings) building_solids(b, out);
    return out;
}

std::vector<ZoneMesh> zone_meshes(const ZoneModel& z) {
    // Fixes the order of the meshes. A solid whose material is not listed here gets no mesh,
    // though it still counts for navigation.
    static const char* order[] = {"ground", "floor", "stair", "wall", "roof"};
    std::vector<ZoneMesh> out;
    auto solids = zone_solids(z);
    for (const char* m : order) {
        ZoneMesh mesh;
        mesh.name = z.name + "_" + m;
        mesh.material = m;
        glm::vec4 c = z.material_color(m);
        for (const ZoneSolid& s : solids)
            if (s.material == m) mesh.add_box(s.min, s.max, c);
        if (!mesh.indices.empty()) out.push_back(std::move(mesh));
    }
    return out;
}

nav::NavGeometry zone_nav_geometry(const ZoneModel& z) {
    nav::NavGeometry g;
    for (const ZoneSolid& s : zone_solids(z)) g.add_box(s.min, s.max);
    for (const ZoneBuilding& b : z.buildings)
        for (const ZoneDoor& d : b.doors) {
            // Leaves are not among the solids, so real doorways need a gate to be closed; a false
            // door has uncut wall behind it.
            if (d.kind == DoorKind::false_door) continue;
            const ZoneBox3 box = door_gate_box(b, d);
            g.add_gate(box.centre - box.size / 2.0f, box.centre + box.size / 2.0f);
        }
    return g;
}

ZoneBox3 door_gate_box(const ZoneBuilding& b, const ZoneDoor& d) {
    const DoorPlacement p = place_door(b, d);
    // Across the wall and a little beyond each face, from under the sill to knee height.
    const float across = b.wall_thickness + 2 * ZoneTunables::gate_reach;
    const bool along_x = std::abs(std::sin(glm::radians(p.yaw))) < 0.5f;
    ZoneBox3 box;
    // 1.5 high around sill + 0.25: from 0.5 below the sill to 1.0 above it.
    box.centre = p.position + glm::vec3(0, 0.25f, 0);
    box.size = along_x ? glm::vec3(d.width, 1.5f, across) : glm::vec3(across, 1.5f, d.width);
    return box;
}

DoorPlacement place_door(const ZoneBuilding& b, const ZoneDoor& d) {
    const float t = b.wall_thickness;
    const glm::vec2 half = b.size / 2.0f;
    // False doors stand just outside the wall's face; real ones in the middle of the wall.
    const float out = d.kind == DoorKind::false_door ? ZoneTunables::leaf_thickness / 2 + 0.01f : -t / 2;
    // out is measured from the wall's outer face. With half.y 5 and t 0.3 a real door stands at
    // 4.85, in mid-wall; a false one has its back 1 cm clear of the face, so the two surfaces do
    // not coincide.
    DoorPlacement p;
    float y = b.floor_y(d.floor);
    if (d.wall == "north") { p.position = {d.offset, 0, half.y + out}; p.yaw = 0; }
    else if (d.wall == "south") { p.position = {d.offset, 0, -half.y - out}; p.yaw = 180; }
    else if (d.wall == "east") { p.position = {half.x + out, 0, d.offset}; p.yaw = 90; }
    else if (d.wall == "west") { p.position = {-half.x - out, 0, d.offset}; p.yaw = -90; }
    else {
        // Other names are looked up among the inner walls; with no match p keeps the defaults of
        // DoorPlacement.
        for (const ZoneWall& w : b.walls)
            if (w.name == d.wall) {
                bool ax = along_x(w);
                float shift = d.kind == DoorKind::false_door ? w.thickness / 2 + ZoneTunables::leaf_thickness / 2 + 0.01f : 0;
                p.position = ax ? glm::vec3(d.offset, 0, w.from.y + shift) : glm::vec3(w.from.x + shift, 0, d.offset);
                p.yaw = ax ? 0 : 90;
            }
    }
    p.position += glm::vec3(b.position.x, 0, b.position.z);
    p.position.y = y;
    return p;
}

ZoneBox3 inside_box(const ZoneBuilding& b) {
    // Spans from the lowest walking surface to the underside of the roof, between the inner wall
    // faces. outside_boxes stops at the outer faces, so a point within the wall's thickness is in
    // neither volume.
    const float t = b.wall_thickness;
    float y0 = b.floor_y(b.lowest_floor()), y1 = b.floor_y(b.highest_floor() + 1) - b.slab_thickness;
    ZoneBox3 box;
    box.centre = {b.position.x, (y0 + y1) / 2, b.position.z};
    box.size = {b.size.x - 2 * t, y1 - y0, b.size.y - 2 * t};
    return box;
}

std::vector<ZoneBox3> outside_boxes(const ZoneModel& z) {
    // Each walk-through doorway of an outer wall gets a doorstep of its own: one box in front of
    // it, so no seam between boxes runs through a doorway and crossing one is a single change of
    // side. The rest of the ground is tiled around footprints and doorsteps.
    const Rect ground{z.ground_min.x, z.ground_min.y, z.ground_max.x, z.ground_max.y};
    std::vector<Rect> steps;
    for (const ZoneBuilding& b : z.buildings)
        for (const Rect& r : doorsteps(b)) {
            Rect c{std::max(r.x0, ground.x0), std::max(r.z0, ground.z0), std::min(r.x1, ground.x1), std::min(r.z1, ground.z1)};
            if (c.x1 > c.x0 && c.z1 > c.z0) steps.push_back(c);
        }
    // Doorsteps that touch become one.
    for (bool merged = true; merged;) {
        // Steps that share area are replaced by their bounding box; sharing just an edge is not
        // enough. Each merge restarts the scan, because the larger box may now overlap one already
        // passed, and the list shrinks each time, so the loop ends. Steps spanning 0 to 2 and 1 to
        // 3 become 0 to 3.
        merged = false;
        for (size_t i = 0; i < steps.size() && !merged; ++i)
            for (size_t k = i + 1; k < steps.size() && !merged; ++k) {
                const Rect& a = steps[i];
                const Rect& c = steps[k];
                if (a.x0 < c.x1 && c.x0 < a.x1 && a.z0 < c.z1 && c.z0 < a.z1) {
                    steps[i] = {std::min(a.x0, c.x0), std::min(a.z0, c.z0), std::max(a.x1, c.x1), std::max(a.z1, c.z1)};
                    steps.erase(steps.begin() + long(k));
                    merged = true;
                }
            }
    }
    const std::vector<Rect> prints = footprints(z);
    std::vector<Rect> cut = prints;
    std::vector<Rect> pieces;
    for (const Rect& s : steps) {
        // A doorstep never reaches into a footprint (the builder keeps buildings apart).
        for (const Rect& r : subtract(s, prints)) pieces.push_back(r);
        // Steps join the cut list, so the ground pieces start where a doorstep ends and no two
        // boxes cover the same spot.
        cut.push_back(s);
    }
    for (const Rect& r : subtract(ground, cut)) pieces.push_back(r);
    std::vector<ZoneBox3> out;
    for (const Rect& r : pieces) {
        ZoneBox3 b;
        b.centre = {(r.x0 + r.x1) / 2, z.ground_y + z.outside_height / 2, (r.z0 + r.z1) / 2};
        b.size = {r.x1 - r.x0, z.outside_height, r.z1 - r.z0};
        out.push_back(b);
    }
    return out;
}

}  // namespace aranea::zone
