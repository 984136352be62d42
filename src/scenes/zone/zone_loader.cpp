/*
 * Turns the JSON text of a zone into a ZoneModel, or into one error that names the first bad
 * field. load_zone walks the tree from the top, and the read functions fill one struct each
 * through a shared Reader, whose error string survives while false returns unwind the calls.
 * Checking is layered: single fields as they are read, a building once its floors and walls are
 * known, then the zone for names shared between objects and for footprints that leave the ground
 * or overlap. Keys left out keep the value the struct already holds, so defaults live in the model
 * and not here.
 */
#include "scenes/zone/zone_loader.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/core/files.h"

namespace aranea::zone {
namespace {

using json = nlohmann::json;

// Reads fields with their path, keeping the first failure.
struct Reader {
    // Empty means nothing has failed yet. The field readers also use it to tell an absent optional
    // key (still empty, so success) from an absent required one (just filled by get, so failure).
    std::string error;

    // Returns false in every case so that callers can write "return fail(...)". Later failures do
    // not overwrite the text, which keeps the message on the first cause.
    bool fail(const std::string& path, const std::string& why) {
        if (error.empty()) error = path + ": " + why;
        return false;
    }
    // An empty path stands for the top level and adds no dot: "" and "ground" give "ground", while
    // "buildings[1]" and "name" give "buildings[1].name".
    static std::string at(const std::string& path, const char* key) {
        return path.empty() ? std::string(key) : path + "." + key;
    }
    static std::string at(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

    // A key set to null counts as absent, so null on an optional key selects the default and on a
    // required key fails as "missing". The pointer refers into the parsed tree and is good only
    // while that tree lives. o must be a JSON object, which callers check first.
    const json* get(const json& o, const char* key, const std::string& path, bool required) {
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) {
            if (required) fail(at(path, key), "missing");
            return nullptr;
        }
        return &*it;
    }
    // On an absent optional key, out is left untouched, which is how defaults survive. Whole
    // numbers are accepted too, since is_number covers both JSON number forms.
    bool number(const json& o, const char* key, const std::string& path, float& out, bool required = false) {
        const json* v = get(o, key, path, required);
        if (!v) return error.empty();
        if (!v->is_number()) return fail(at(path, key), "not a number");
        double d = v->get<double>();
        if (!std::isfinite(d)) return fail(at(path, key), "not finite");
        out = float(d);
        return true;
    }
    // The test runs on out after reading, so a default left in place by an absent key has to be
    // above 0 as well.
    bool positive(const json& o, const char* key, const std::string& path, float& out, bool required = false) {
        if (!number(o, key, path, out, required)) return false;
        if (out <= 0) return fail(at(path, key), "must be above 0");
        return true;
    }
    // Only a number written without a fraction or exponent passes: 2 is accepted, 2.0 is refused
    // because the parser stores it as floating point.
    bool integer(const json& o, const char* key, const std::string& path, int& out, bool required = false) {
        const json* v = get(o, key, path, required);
        if (!v) return error.empty();
        if (!v->is_number_integer()) return fail(at(path, key), "not a whole number");
        out = v->get<int>();
        return true;
    }
    // An empty string is refused only for required keys. For optional ones it gets through, and
    // callers that need a name replace or reject it themselves.
    bool text(const json& o, const char* key, const std::string& path, std::string& out, bool required = false) {
        const json* v = get(o, key, path, required);
        if (!v) return error.empty();
        if (!v->is_string()) return fail(at(path, key), "not a string");
        out = v->get<std::string>();
        if (required && out.empty()) return fail(at(path, key), "empty");
        return true;
    }
    template <int N>
    bool vec(const json& o, const char* key, const std::string& path, glm::vec<N, float>& out,
             bool required = false) {
        // The length must match exactly, so a colour with three components fails instead of
        // getting a default alpha. Elements are written as they are checked, so after a failure
        // out may hold a mix of old and new values; the callers drop the whole model in that case.
        const json* v = get(o, key, path, required);
        if (!v) return error.empty();
        if (!v->is_array() || v->size() != size_t(N))
            return fail(at(path, key), "expected an array of " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            const json& e = (*v)[size_t(i)];
            if (!e.is_number() || !std::isfinite(e.get<double>()))
                return fail(at(at(path, key), size_t(i)), "not a number");
            out[i] = e.get<float>();
        }
        return true;
    }
    // An optional array of objects; calls fn(element, path) for each.
    template <class F>
    bool objects(const json& o, const char* key, const std::string& path, F&& fn, bool required = false) {
        // An absent optional array behaves like an empty one: fn is not called and the result is
        // true.
        const json* v = get(o, key, path, required);
        if (!v) return error.empty();
        if (!v->is_array()) return fail(at(path, key), "not an array");
        for (size_t i = 0; i < v->size(); ++i) {
            std::string p = at(at(path, key), i);
            if (!(*v)[i].is_object()) return fail(p, "not an object");
            // Stops at the first element that fails. fn has to record its reason through fail
            // before returning false, or the final message would have no path or cause.
            if (!fn((*v)[i], p)) return false;
        }
        return true;
    }
    // The caller picks the scope by choosing the set: one per building for stairs and walls, one
    // for the zone for scene objects. A successful call also claims the name.
    bool unique(std::set<std::string>& seen, const std::string& name, const std::string& path) {
        if (!seen.insert(name).second) return fail(path, "duplicate name '" + name + "'");
        return true;
    }
};

// These four words are reserved for the outer walls. read_wall refuses them for inner walls, so a
// wall name in an opening or door has one meaning.
bool is_exterior(const std::string& w) { return w == "north" || w == "south" || w == "east" || w == "west"; }

// The flight climbs from from_floor to the level above it. start is the middle of its first edge,
// not a corner, as the extent worked out in check_building shows.
bool read_stair(Reader& r, const json& j, const std::string& p, ZoneStair& s) {
    std::string dir = "+z";
    if (!r.text(j, "name", p, s.name, true) || !r.integer(j, "from_floor", p, s.from_floor, true) ||
        !r.vec<2>(j, "start", p, s.start, true) || !r.text(j, "direction", p, dir) ||
        !r.positive(j, "width", p, s.width) || !r.positive(j, "length", p, s.length))
        return false;
    // The second component of the direction is z, as in the other two-component vectors of the
    // building plan.
    if (dir == "+x") s.direction = {1, 0};
    else if (dir == "-x") s.direction = {-1, 0};
    else if (dir == "+z") s.direction = {0, 1};
    else if (dir == "-z") s.direction = {0, -1};
    else return r.fail(Reader::at(p, "direction"), "expected +x, -x, +z or -z, got '" + dir + "'");
    return true;
}

bool read_wall(Reader& r, const json& j, const std::string& p, ZoneWall& w) {
    if (!r.text(j, "name", p, w.name, true) || !r.integer(j, "floor", p, w.floor) ||
        !r.vec<2>(j, "from", p, w.from, true) || !r.vec<2>(j, "to", p, w.to, true) ||
        !r.positive(j, "thickness", p, w.thickness))
        return false;
    if (is_exterior(w.name)) return r.fail(Reader::at(p, "name"), "'" + w.name + "' names an outer wall");
    // Compared exactly, without tolerance, because the values come straight from the file. Both
    // true means zero length, neither means a slanted wall, and the equality test below rejects
    // both: (0,1) to (4,1) passes, (0,1) to (4,2) does not.
    bool along_x = w.from.y == w.to.y, along_z = w.from.x == w.to.x;
    if (along_x == along_z) return r.fail(Reader::at(p, "to"), "inner walls run along x or z and have a length");
    return true;
}

// Only checks the fields by themselves. Whether the wall exists, the offset fits and the sill is
// not negative waits for check_building, which has the walls and floor heights.
bool read_opening(Reader& r, const json& j, const std::string& p, ZoneOpening& o) {
    return r.text(j, "wall", p, o.wall, true) && r.integer(j, "floor", p, o.floor) &&
           r.number(j, "offset", p, o.offset, true) && r.positive(j, "width", p, o.width, true) &&
           r.positive(j, "height", p, o.height, true) && r.number(j, "sill", p, o.sill);
}

// Reads the common fields first, then the padlock and closing zone for padlocked doors only. On
// other kinds those two keys are not looked at, so leftovers there cause no error.
bool read_door(Reader& r, const json& j, const std::string& p, ZoneDoor& d) {
    std::string kind = "plain", side = "left";
    if (!r.text(j, "name", p, d.name, true) || !r.text(j, "kind", p, kind) || !r.text(j, "wall", p, d.wall, true) ||
        !r.integer(j, "floor", p, d.floor) || !r.number(j, "offset", p, d.offset, true) ||
        !r.positive(j, "width", p, d.width) || !r.positive(j, "height", p, d.height) ||
        !r.text(j, "hinge", p, d.hinge) || !r.text(j, "leaf", p, d.leaf) || !r.text(j, "hinge_side", p, side) ||
        !r.positive(j, "trigger_depth", p, d.trigger_depth))
        return false;
    if (kind == "padlocked") d.kind = DoorKind::padlocked;
    else if (kind == "plain") d.kind = DoorKind::plain;
    else if (kind == "false") d.kind = DoorKind::false_door;
    else return r.fail(Reader::at(p, "kind"), "expected padlocked, plain or false, got '" + kind + "'");
    if (side != "left" && side != "right")
        return r.fail(Reader::at(p, "hinge_side"), "expected left or right, got '" + side + "'");
    d.hinge_left = side == "left";
    // Names made here, such as d1_hinge and d1_leaf for door d1, are set before load_zone claims
    // the door's names, so a made-up name that clashes with a written one is caught too.
    if (d.hinge.empty()) d.hinge = d.name + "_hinge";
    if (d.leaf.empty()) d.leaf = d.name + "_leaf";
    if (d.kind == DoorKind::padlocked) {
        const json* pad = r.get(j, "padlock", p, true);
        if (!pad) return false;
        std::string pp = Reader::at(p, "padlock");
        if (!pad->is_object()) return r.fail(pp, "not an object");
        if (!r.text(*pad, "name", pp, d.padlock, true) || !r.text(*pad, "tag", pp, d.padlock_tag, true) ||
            !r.text(*pad, "chain", pp, d.chain))
            return false;
        // Built from the padlock's name, not the door's, so it has to follow the reading of the
        // padlock.
        if (d.chain.empty()) d.chain = d.padlock + "_chain";
        const json* cz = r.get(j, "closing_zone", p, true);
        if (!cz) return false;
        std::string cp = Reader::at(p, "closing_zone");
        if (!cz->is_object()) return r.fail(cp, "not an object");
        if (!r.text(*cz, "name", cp, d.closing_zone, true) || !r.vec<3>(*cz, "centre", cp, d.closing_box.centre, true) ||
            !r.vec<3>(*cz, "size", cp, d.closing_box.size, true))
            return false;
        // vec accepts any finite number, so the closing box needs its own test that it has a real
        // extent on each axis.
        for (int i = 0; i < 3; ++i)
            if (d.closing_box.size[i] <= 0) return r.fail(Reader::at(cp, "size"), "must be above 0");
    }
    return true;
}

// Wall name, floor and span checks that need the whole building.
bool check_building(Reader& r, const ZoneBuilding& b, const std::string& p) {
    // Runs after the whole building has been read, because openings and doors refer to walls and
    // levels by name or number. The lambda returns true if a hole of the given width fits on that
    // wall, and otherwise records why not under wp.
    std::set<int> levels(b.floors.begin(), b.floors.end());
    auto wall_ok = [&](const std::string& wall, int floor, float offset, float width, const std::string& wp) {
        if (!levels.count(floor)) return r.fail(wp + ".floor", "level " + std::to_string(floor) + " is not a floor of " + b.name);
        float half_len;
        if (is_exterior(wall)) {
            // North and south walls run along x, east and west along z (size.y). Offsets on outer
            // walls count from the wall's middle, and the corners taken up by the adjoining walls
            // are excluded: with size.x 10 and thickness 0.3 half_len is 4.7, so a door 1.2 wide
            // may have an offset from -4.1 to 4.1.
            half_len = (wall == "north" || wall == "south") ? b.size.x / 2 : b.size.y / 2;
            half_len -= b.wall_thickness;
            if (std::abs(offset) + width / 2 > half_len + 1e-4f)
                return r.fail(wp + ".offset", "does not fit on the " + wall + " wall");
            return true;
        }
        auto it = std::find_if(b.walls.begin(), b.walls.end(), [&](const ZoneWall& w) { return w.name == wall; });
        if (it == b.walls.end()) return r.fail(wp + ".wall", "unknown wall '" + wall + "'");
        // Wall names are unique within a building across its floors, so the first match is the
        // only one and a wrong floor is an error, not a reason to search on.
        if (it->floor != floor) return r.fail(wp + ".floor", "wall '" + wall + "' is on another floor");
        bool along_x = it->from.y == it->to.y;
        // Unlike on outer walls, the offset here is a building-local coordinate on the wall's
        // axis, not a distance from its middle. For a wall from x = 1 to x = 5, an opening 1 wide
        // may have its centre from 1.5 to 4.5. min and max allow the wall to be given in either
        // direction.
        float lo = along_x ? std::min(it->from.x, it->to.x) : std::min(it->from.y, it->to.y);
        float hi = along_x ? std::max(it->from.x, it->to.x) : std::max(it->from.y, it->to.y);
        if (offset - width / 2 < lo - 1e-4f || offset + width / 2 > hi + 1e-4f)
            return r.fail(wp + ".offset", "does not fit on wall '" + wall + "'");
        return true;
    };
    for (size_t i = 0; i < b.openings.size(); ++i) {
        const ZoneOpening& o = b.openings[i];
        std::string op = Reader::at(Reader::at(p, "openings"), i);
        if (!wall_ok(o.wall, o.floor, o.offset, o.width, op)) return false;
        // The clear height of a storey is the floor height less one slab: 3 and 0.2 leave 2.8, so
        // a sill of 1 allows a height of up to 1.8. The 1e-4 absorbs float rounding when a value
        // fits exactly.
        if (o.sill < 0 || o.sill + o.height > b.floor_height - b.slab_thickness + 1e-4f)
            return r.fail(op + ".height", "opening does not fit between the floors");
    }
    for (size_t i = 0; i < b.doors.size(); ++i) {
        const ZoneDoor& d = b.doors[i];
        std::string dp = Reader::at(Reader::at(p, "doors"), i);
        if (!wall_ok(d.wall, d.floor, d.offset, d.width, dp)) return false;
        // Doors have no sill, so their height alone is held against the clear height.
        if (d.height > b.floor_height - b.slab_thickness + 1e-4f)
            return r.fail(dp + ".height", "door is taller than its floor");
    }
    for (size_t i = 0; i < b.walls.size(); ++i)
        if (!levels.count(b.walls[i].floor))
            return r.fail(Reader::at(Reader::at(p, "walls"), i) + ".floor", "not a floor of " + b.name);
    for (size_t i = 0; i < b.stairs.size(); ++i) {
        const ZoneStair& s = b.stairs[i];
        std::string sp = Reader::at(Reader::at(p, "stairs"), i);
        // A flight needs a floor at both ends, so one starting on the top level is refused.
        if (!levels.count(s.from_floor) || !levels.count(s.from_floor + 1))
            return r.fail(sp + ".from_floor", "floors " + std::to_string(s.from_floor) + " and " +
                                                   std::to_string(s.from_floor + 1) + " must both exist");
        // Plan rectangle of the flight. Swapping the components of direction turns it sideways,
        // giving half the width to each side: start (0,0), direction +x, length 4.5 and width 1.6
        // cover x 0 to 4.5 and z -0.8 to 0.8. min and max sort the corners for the negative
        // directions.
        glm::vec2 end = s.start + glm::vec2(s.direction) * s.length;
        glm::vec2 side = glm::vec2(std::abs(s.direction.y), std::abs(s.direction.x)) * (s.width / 2);
        glm::vec2 lo = glm::min(s.start, end) - side, hi = glm::max(s.start, end) + side;
        // Half the interior, measured from the footprint's centre, which is the origin of
        // building-local coordinates. The same limit therefore serves both signs below.
        glm::vec2 in = b.size / 2.0f - glm::vec2(b.wall_thickness);
        if (lo.x < -in.x - 1e-4f || lo.y < -in.y - 1e-4f || hi.x > in.x + 1e-4f || hi.y > in.y + 1e-4f)
            return r.fail(sp + ".start", "flight does not fit inside " + b.name);
    }
    return true;
}

// Appends to the lists in b, so b must be newly made. Keys are looked up by name, so their order
// in the file does not matter, but check_building must come last as it needs all the lists.
bool read_building(Reader& r, const json& j, const std::string& p, ZoneBuilding& b) {
    if (!r.text(j, "name", p, b.name, true) || !r.vec<3>(j, "position", p, b.position, true) ||
        !r.vec<2>(j, "size", p, b.size, true) || !r.positive(j, "floor_height", p, b.floor_height) ||
        !r.positive(j, "wall_thickness", p, b.wall_thickness) || !r.positive(j, "slab_thickness", p, b.slab_thickness) ||
        !r.text(j, "inside_volume", p, b.inside_volume))
        return false;
    // Two opposite walls must leave some space between them, otherwise the interior limits used in
    // check_building would be zero or negative.
    if (b.size.x <= 2 * b.wall_thickness || b.size.y <= 2 * b.wall_thickness)
        return r.fail(Reader::at(p, "size"), "footprint smaller than its walls");
    if (b.slab_thickness >= b.floor_height) return r.fail(Reader::at(p, "slab_thickness"), "thicker than a floor");
    const json* floors = r.get(j, "floors", p, true);
    if (!floors) return false;
    std::string fp = Reader::at(p, "floors");
    if (!floors->is_array() || floors->empty()) return r.fail(fp, "expected a non-empty array of levels");
    std::set<int> seen;
    for (size_t i = 0; i < floors->size(); ++i) {
        const json& f = (*floors)[i];
        if (!f.is_number_integer()) return r.fail(Reader::at(fp, i), "not a whole number");
        if (!seen.insert(f.get<int>()).second) return r.fail(Reader::at(fp, i), "level listed twice");
        b.floors.push_back(f.get<int>());
    }
    std::sort(b.floors.begin(), b.floors.end());
    // With duplicates already refused and the list sorted, the span equals the count only when
    // there is no gap: -1, 0, 1, 2 gives 2 + 1 + 1 = 4, while 0, 2 gives 3 for two levels. back
    // and front rely on the non-empty check above.
    if (b.floors.back() - b.floors.front() + 1 != int(b.floors.size()))
        return r.fail(fp, "levels must be consecutive");
    if (b.inside_volume.empty()) b.inside_volume = b.name + "_inside";
    // Shared by stairs and walls, so a stair and a wall of one building cannot have the same name.
    // It is local, so another building may reuse these names. Door names are left to load_zone,
    // which checks them across the zone.
    std::set<std::string> names;
    if (!r.objects(j, "stairs", p, [&](const json& e, const std::string& ep) {
            ZoneStair s;
            if (!read_stair(r, e, ep, s) || !r.unique(names, s.name, ep + ".name")) return false;
            b.stairs.push_back(s);
            return true;
        }))
        return false;
    if (!r.objects(j, "walls", p, [&](const json& e, const std::string& ep) {
            ZoneWall w;
            if (!read_wall(r, e, ep, w) || !r.unique(names, w.name, ep + ".name")) return false;
            b.walls.push_back(w);
            return true;
        }))
        return false;
    if (!r.objects(j, "openings", p, [&](const json& e, const std::string& ep) {
            ZoneOpening o;
            if (!read_opening(r, e, ep, o)) return false;
            b.openings.push_back(o);
            return true;
        }))
        return false;
    if (!r.objects(j, "doors", p, [&](const json& e, const std::string& ep) {
            ZoneDoor d;
            if (!read_door(r, e, ep, d)) return false;
            b.doors.push_back(d);
            return true;
        }))
        return false;
    return check_building(r, b, p);
}

}  // namespace

// Scans instead of taking the first element, so it also holds for a model built by hand with
// unsorted floors. With no floors both functions give 0.
int ZoneBuilding::lowest_floor() const { return floors.empty() ? 0 : *std::min_element(floors.begin(), floors.end()); }
int ZoneBuilding::highest_floor() const { return floors.empty() ? 0 : *std::max_element(floors.begin(), floors.end()); }

// The result points into the model's own list: it is null for an unknown name and must not be kept
// once buildings changes or the model is gone. The anchor lookups below work the same way.
const ZoneBuilding* ZoneModel::building(const std::string& n) const {
    for (auto& b : buildings)
        if (b.name == n) return &b;
    return nullptr;
}

const ZoneAnchor* ZoneModel::anchor(const std::string& n) const {
    for (auto& a : anchors)
        if (a.name == n) return &a;
    return nullptr;
}

std::vector<const ZoneAnchor*> ZoneModel::anchors_of_kind(const std::string& kind) const {
    std::vector<const ZoneAnchor*> out;
    for (auto& a : anchors)
        if (a.kind == kind) out.push_back(&a);
    return out;
}

// A material that is not listed gets opaque white, so callers need no separate check for a missing
// entry.
glm::vec4 ZoneModel::material_color(const std::string& n) const {
    for (auto& m : materials)
        if (m.name == n) return m.color;
    return glm::vec4(1.0f);
}

core::Result<ZoneModel> load_zone(std::string_view text) {
    // The last argument turns parse exceptions off; bad text then gives a discarded value, which
    // is tested next.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) return core::Status::fail("zone: not valid JSON");
    if (!root.is_object()) return core::Status::fail("zone: the top level is not an object");
    Reader r;
    ZoneModel z;
    // Builds the message from r.error, so each path that returns done() must have recorded a
    // failure first.
    auto done = [&]() -> core::Result<ZoneModel> { return core::Status::fail("zone: " + r.error); };
    if (!r.text(root, "name", "", z.name, true)) return done();

    const json* ground = r.get(root, "ground", "", true);
    if (!ground) return done();
    if (!ground->is_object()) { r.fail("ground", "not an object"); return done(); }
    if (!r.vec<2>(*ground, "min", "ground", z.ground_min, true) || !r.vec<2>(*ground, "max", "ground", z.ground_max, true) ||
        !r.number(*ground, "y", "ground", z.ground_y))
        return done();
    if (z.ground_max.x <= z.ground_min.x || z.ground_max.y <= z.ground_min.y) {
        r.fail("ground.max", "must be above ground.min");
        return done();
    }
    // The whole key may be absent, which keeps the model's default name and height. If it is
    // present, an empty name is refused, because the name is claimed as a scene object further
    // down.
    if (const json* ov = r.get(root, "outside_volume", "", false)) {
        if (!ov->is_object()) { r.fail("outside_volume", "not an object"); return done(); }
        if (!r.text(*ov, "name", "outside_volume", z.outside_volume) ||
            !r.positive(*ov, "height", "outside_volume", z.outside_height))
            return done();
        if (z.outside_volume.empty()) { r.fail("outside_volume.name", "empty"); return done(); }
    }
    if (const json* mats = r.get(root, "materials", "", false)) {
        if (!mats->is_object()) { r.fail("materials", "not an object"); return done(); }
        // The default nlohmann object keeps its keys sorted, so materials end up in name order,
        // not file order. Each colour is read as required, which makes a null entry an error
        // instead of a default.
        for (auto it = mats->begin(); it != mats->end(); ++it) {
            ZoneMaterial m;
            m.name = it.key();
            if (!r.vec<4>(*mats, it.key().c_str(), "materials", m.color, true)) return done();
            z.materials.push_back(m);
        }
    }
    // The objects call below treats buildings as optional, so this line is what makes the key
    // required. An empty array still passes both.
    if (!r.get(root, "buildings", "", true)) return done();
    // One set serves buildings, doors and their parts, volumes, lights and anchors, so a light and
    // an anchor cannot share a name, nor can doors in two different buildings.
    std::set<std::string> objects;  // every name that becomes a scene object
    bool ok = r.objects(root, "buildings", "", [&](const json& e, const std::string& p) {
        ZoneBuilding b;
        if (!read_building(r, e, p, b)) return false;
        if (!r.unique(objects, b.name, p + ".name") || !r.unique(objects, b.inside_volume, p + ".inside_volume"))
            return false;
        for (size_t i = 0; i < b.doors.size(); ++i) {
            const ZoneDoor& d = b.doors[i];
            std::string dp = Reader::at(Reader::at(p, "doors"), i);
            if (!r.unique(objects, d.name, dp + ".name") || !r.unique(objects, d.hinge, dp + ".hinge") ||
                !r.unique(objects, d.leaf, dp + ".leaf"))
                return false;
            // Padlock, chain and closing zone names are claimed only for padlocked doors. On other
            // kinds read_door does not fill them, and claiming them would make such doors collide
            // with each other.
            if (d.kind == DoorKind::padlocked &&
                (!r.unique(objects, d.padlock, dp + ".padlock.name") || !r.unique(objects, d.chain, dp + ".padlock.chain") ||
                 !r.unique(objects, d.closing_zone, dp + ".closing_zone.name")))
                return false;
        }
        z.buildings.push_back(std::move(b));
        return true;
    });
    // Claimed after the buildings, so if a building object has the same name the error points at
    // the outside volume. The default name is checked too when the key is absent.
    if (!ok || !r.unique(objects, z.outside_volume, "outside_volume.name")) return done();

    // Lights are optional, and within a light only the name is required. A light without a
    // position keeps the model's default one.
    ok = r.objects(root, "lights", "", [&](const json& e, const std::string& p) {
        ZoneLight l;
        std::string type = "point";
        if (!r.text(e, "name", p, l.name, true) || !r.text(e, "type", p, type) || !r.vec<3>(e, "position", p, l.position) ||
            !r.vec<3>(e, "rotation", p, l.euler) || !r.vec<4>(e, "color", p, l.color) ||
            !r.number(e, "intensity", p, l.intensity) || !r.positive(e, "range", p, l.range))
            return false;
        if (type != "point" && type != "directional")
            return r.fail(p + ".type", "expected point or directional, got '" + type + "'");
        l.directional = type == "directional";
        if (!r.unique(objects, l.name, p + ".name")) return false;
        z.lights.push_back(l);
        return true;
    });
    if (!ok) return done();
    // Anchors must state their kind and position, and only yaw may be left out. Kinds are free
    // text here, so an unfamiliar kind loads without an error.
    ok = r.objects(root, "anchors", "", [&](const json& e, const std::string& p) {
        ZoneAnchor a;
        if (!r.text(e, "name", p, a.name, true) || !r.text(e, "kind", p, a.kind, true) ||
            !r.vec<3>(e, "position", p, a.position, true) || !r.number(e, "yaw", p, a.yaw))
            return false;
        if (!r.unique(objects, a.name, p + ".name")) return false;
        z.anchors.push_back(a);
        return true;
    });
    if (!ok) return done();
    for (size_t i = 0; i < z.buildings.size(); ++i) {
        const ZoneBuilding& b = z.buildings[i];
        // The footprint in world x and z, with z stored as y: position (20, 0, 5) and size (10, 8)
        // give 15 to 25 in x and 1 to 9 in z. It may touch the ground's edge but not cross it.
        glm::vec2 lo = glm::vec2(b.position.x, b.position.z) - b.size / 2.0f;
        glm::vec2 hi = lo + b.size;
        if (lo.x < z.ground_min.x || lo.y < z.ground_min.y || hi.x > z.ground_max.x || hi.y > z.ground_max.y) {
            r.fail(Reader::at(Reader::at("", "buildings"), i) + ".position", "building lies outside the ground");
            return done();
        }
        // Comparing only with earlier buildings covers each pair once, and the later one in the
        // file gets the error.
        for (size_t k = 0; k < i; ++k) {
            const ZoneBuilding& o = z.buildings[k];
            glm::vec2 olo = glm::vec2(o.position.x, o.position.z) - o.size / 2.0f, ohi = olo + o.size;
            // Strict comparisons let buildings share an edge: footprints from 0 to 10 and from 10
            // to 16 do not overlap. Heights are not considered, so two buildings one above the
            // other are refused.
            if (lo.x < ohi.x && olo.x < hi.x && lo.y < ohi.y && olo.y < hi.y) {
                r.fail(Reader::at(Reader::at("", "buildings"), i) + ".position", "overlaps building " + o.name);
                return done();
            }
        }
    }
    return z;
}

core::Result<ZoneModel> load_zone_asset(std::string_view name) {
    std::string rel = "zones/" + std::string(name) + ".zone.json";
    auto text = core::Package::read(rel);
    if (!text) return core::Status::fail(rel + ": cannot be read");
    auto z = load_zone(*text);
    // Puts the file's path before the field path, so the message shows both which zone failed and
    // where.
    if (!z) return core::Status::fail(rel + ": " + z.why());
    return z;
}

}  // namespace aranea::zone
