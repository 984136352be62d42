// The shipped zones played as data: every table position against the real navigation mesh,
// a soldier's capsule walked through every doorway with real physics, and agents at shut and
// open doors.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "match/tables/level_table.h"
#include "platform/core/files.h"
#include "platform/core/world.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "scenes/zone/zone_builder.h"
#include "scenes/zone/zone_door_gate.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_loader.h"

namespace aranea::zone {
namespace {

// The length of one tick in seconds. Loop counts further down are distances and times in disguise,
// such as 113 ticks for 4.5 m and 400 for 8 s, so they have to change with it.
constexpr float kStep = 0.02f;

// An unreadable file gives an empty string, which callers either assert against or pass to the
// loader, where empty text is refused.
std::string asset(const std::string& rel) {
    auto t = core::read_file(std::string(ARANEA_ASSET_SOURCE) + "/" + rel);
    return t ? *t : std::string();
}

// Each zone is parsed once per run. Entries of a std::map stay put when others are added, so
// references to a model, and pointers to its buildings and doors, remain good until the program
// ends. A zone that fails to load is reported once and then cached as an empty model.
const ZoneModel& model(int zone) {
    static std::map<int, ZoneModel> cache;
    auto it = cache.find(zone);
    if (it == cache.end()) {
        auto z = load_zone(asset("zones/zone" + std::to_string(zone) + ".zone.json"));
        if (!z) ADD_FAILURE() << "zone " << zone << ": " << z.why();
        it = cache.emplace(zone, z ? z.value() : ZoneModel{}).first;
    }
    return it->second;
}

nav::NavBuildSettings scene_settings() {
    nav::NavBuildSettings s;
    s.agent_radius = 0.5f;  // as the match scenes build it
    return s;
}

// The zone's mesh as the scenes build it; with `locked`, padlocked doorways are walled up.
std::shared_ptr<nav::NavMesh> mesh(int zone, bool locked = false) {
    static std::map<std::pair<int, bool>, std::shared_ptr<nav::NavMesh>> cache;
    // Looking up a missing key makes a null entry. A failed build leaves it null, so the caller
    // gets null and has to assert on it, and the next call tries again.
    auto& m = cache[{zone, locked}];
    if (!m) {
        nav::NavGeometry g = zone_nav_geometry(model(zone));
        if (locked)
            for (const ZoneBuilding& b : model(zone).buildings)
                for (const ZoneDoor& d : b.doors)
                    if (d.kind == DoorKind::padlocked) {
                        ZoneBox3 box = door_gate_box(b, d);
                        // The height is doubled about the same centre, so the barrier reaches a
                        // full door height above and below it: 2.2 each way for a 2.2 m door. No
                        // gap remains over or under it for the mesh to pass through.
                        box.size.y = d.height * 2;
                        g.add_box(box.centre - box.size / 2.0f, box.centre + box.size / 2.0f);
                    }
        auto built = nav::NavMesh::build(g, scene_settings());
        if (!built) ADD_FAILURE() << "zone " << zone << ": " << built.why();
        else m = built.value();
    }
    return m;
}

// Where soldiers appear: the multiplayer spawn columns, and the single-player start.
const std::map<int, std::vector<glm::vec3>> kSpawns = {
    {1, {{36, 0, 150}, {27, 0, 150}, {17, 0, 150}, {7, 0, 150}, {0, 0, 140}}},
    {2, {{124, 0, 144}, {119.5f, 0, 144}, {99, 0, 144}, {94, 0, 145}, {112, 0, 139}}},
    {3, {{243, 0, 148}, {238, 0, 148}, {214, 0, 148}, {209, 0, 146}}},
    {4, {{239, 0, 254}, {231, 0, 254}, {208, 0, 254}, {201, 0, 254}}},
    {5, {{147.5f, 0, 245}, {143.5f, 0, 245}, {139.5f, 0, 245}, {136.5f, 0, 244}}},
};

struct Slot {
    // Not just a label for failure messages: the walkability test recognises spider points by this
    // text starting with "Spider".
    std::string what;
    glm::vec3 at;
};

// Flattens the rows for one zone into a single list. The counts in the table decide how many
// positions are read from each array, and the index in a label starts at 0.
std::vector<Slot> slots_of(const std::string& table, int zone, bool spiders = true) {
    const std::string key = std::to_string(zone);
    const match::LevelTable t = match::leertablas(table, key);
    std::vector<Slot> out;
    for (int i = 0; i < t.num_cofre; ++i) out.push_back({"chest " + std::to_string(i), t.pos_cofre[size_t(i)]});
    for (int i = 0; i < t.num_botiquin; ++i) out.push_back({"medkit " + std::to_string(i), t.pos_botiquin[size_t(i)]});
    for (int i = 0; i < t.num_mapa; ++i) out.push_back({"map " + std::to_string(i), t.pos_mapa[size_t(i)]});
    for (int i = 0; i < t.num_esqueleto; ++i) out.push_back({"skeleton " + std::to_string(i), t.pos_esqueleto[size_t(i)]});
    if (spiders)
        for (int s = 1; s <= 6; ++s) {
            const std::string name = "Spider" + std::to_string(s);
            const match::SpiderPositions p = match::posiciones(table, key, name);
            for (int i = 0; i < p.num_arana; ++i) out.push_back({name + " point " + std::to_string(i), p.pos_arana[size_t(i)]});
        }
    return out;
}

bool inside_any(const ZoneModel& z, const glm::vec3& p) {
    for (const ZoneBuilding& b : z.buildings) {
        const ZoneBox3 box = inside_box(b);
        const glm::vec3 lo = box.centre - box.size / 2.0f, hi = box.centre + box.size / 2.0f;
        // Half a metre of grace is given at the bottom, because a point on the lowest floor lies
        // exactly on the box's lower face. With a floor at -3, p.y = -3 becomes -2.5 and counts as
        // inside. The sides and the top are strict.
        if (p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z && p.y + 0.5f > lo.y && p.y < hi.y) return true;
    }
    return false;
}

struct TableCase {
    const char* file;
    // Zones 1 up to this number are checked in the file.
    int zones;
};

class ShippedTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(ShippedTables, EverySlotIsWalkableAndReachableFromEverySpawnPoint) {
    const std::string table = asset(std::string("tables/") + GetParam().file);
    ASSERT_FALSE(table.empty());
    for (int zone = 1; zone <= GetParam().zones; ++zone) {
        SCOPED_TRACE(std::string(GetParam().file) + " zone " + std::to_string(zone));
        const match::LevelTable t = match::leertablas(table, std::to_string(zone));
        EXPECT_EQ(t.num_cofre, 8);
        EXPECT_EQ(t.num_botiquin, 6);
        EXPECT_EQ(t.num_mapa, 6);
        EXPECT_EQ(t.num_esqueleto, 11);
        auto m = mesh(zone);
        ASSERT_TRUE(m);
        // A copy, since spider points are added to the starts below.
        std::vector<glm::vec3> starts = kSpawns.at(zone);
        const std::vector<Slot> slots = slots_of(table, zone);
        for (const Slot& s : slots) {
            auto on = m->sample_position(s.at, 0.7f);
            ASSERT_TRUE(on.has_value()) << s.what << " is off walkable ground";
            EXPECT_LT(glm::distance(glm::vec2(on->x, on->z), glm::vec2(s.at.x, s.at.z)), 0.3f) << s.what;
            // The search reaches 0.7, more than is accepted in either direction, so a slot 0.6
            // above its floor is found and then reported as floating instead of merely off the
            // mesh.
            EXPECT_LT(std::abs(on->y - s.at.y), 0.5f) << s.what << " floats over or sinks under its floor";
            if (s.what.rfind("Spider", 0) == 0) starts.push_back(s.at);  // spiders appear there too
        }
        // This waits for the first loop to finish, so that the list of starts is complete. Every
        // start is then paired with every slot: in zone 1, 5 spawns and 24 spider points against
        // 55 slots make 1595 paths.
        for (const glm::vec3& from : starts)
            for (const Slot& s : slots) {
                auto path = m->find_path(from, s.at, 1.0f);
                ASSERT_TRUE(path) << s.what << " from " << from.x << "," << from.z << ": " << path.why();
                // A path can be returned that stops short of its goal, so getting one is not
                // enough.
                EXPECT_TRUE(path->complete) << s.what << " unreachable from " << from.x << "," << from.y << "," << from.z;
            }
    }
}

TEST_P(ShippedTables, SpawnPointsKeepToTheirSideAndOffTheChests) {
    const std::string table = asset(std::string("tables/") + GetParam().file);
    for (int zone = 1; zone <= GetParam().zones; ++zone) {
        SCOPED_TRACE(std::string(GetParam().file) + " zone " + std::to_string(zone));
        const std::string key = std::to_string(zone);
        const match::LevelTable t = match::leertablas(table, key);
        for (int s = 1; s <= 6; ++s) {
            const match::SpiderPositions p = match::posiciones(table, key, "Spider" + std::to_string(s));
            ASSERT_EQ(p.num_arana, 4);
            for (int i = 0; i < 4; ++i) {
                // The order of a spider's four points carries meaning: 0 and 1 must lie outside
                // the buildings, 2 and 3 inside one.
                EXPECT_EQ(inside_any(model(zone), p.pos_arana[size_t(i)]), i >= 2) << "Spider" << s << " point " << i;
                if (i < 2) continue;
                for (const glm::vec3& c : t.pos_cofre)
                    EXPECT_GT(glm::distance(c, p.pos_arana[size_t(i)]), 2.5f)
                        << "Spider" << s << " comes back on the chest at " << c.x << "," << c.y << "," << c.z;
            }
        }
        for (const glm::vec3& p : kSpawns.at(zone)) EXPECT_FALSE(inside_any(model(zone), p)) << "soldiers start outside";
        for (const glm::vec3& p : t.pos_mapa) {
            // Map positions in zone 2 are not held to this rule.
            if (zone != 2) {
                EXPECT_FALSE(inside_any(model(zone), p)) << "the map lies outside, as its notice says";
            }
        }
    }
}

// The case name is chosen by the zone count alone. A further file needs its own branch here,
// because gtest does not accept two cases with the same name.
INSTANTIATE_TEST_SUITE_P(Zones, ShippedTables, ::testing::Values(TableCase{"local.csv", 2}, TableCase{"juego.csv", 5}),
                         [](const auto& info) { return std::string(info.param.zones == 2 ? "Local" : "Juego"); });

// With its padlocked doorways walled up, no padlocked building can be entered, and some chest
// slot of the zone lies in one of them.
TEST(ShippedZones, PadlockedBuildingsAreEnteredOnlyThroughTheirPadlockedDoorAndGuardChests) {
    const std::string table = asset("tables/juego.csv");
    struct Case { int zone; std::vector<std::string> tags; };
    // Tags are listed in the order in which the zone names its buildings and doors, and the final
    // comparison is exact. The empty list for zone 2 therefore demands that it has no padlocked
    // door at all.
    for (const Case& c : {Case{1, {"Candado1", "Candado2"}}, Case{2, {}}, Case{3, {"Candado1", "Candado2"}},
                          Case{4, {"Candado1", "Candado2"}}, Case{5, {"Candado1", "Candado2"}}}) {
        SCOPED_TRACE("zone " + std::to_string(c.zone));
        const ZoneModel& z = model(c.zone);
        auto locked = mesh(c.zone, true);
        ASSERT_TRUE(locked);
        const glm::vec3 start = kSpawns.at(c.zone).front();
        const match::LevelTable t = match::leertablas(table, std::to_string(c.zone));
        std::vector<std::string> tags;
        for (const ZoneBuilding& b : z.buildings)
            for (const ZoneDoor& d : b.doors) {
                if (d.kind != DoorKind::padlocked) continue;
                tags.push_back(d.padlock_tag);
                for (int f : b.floors) {
                    const glm::vec3 p(b.position.x, b.floor_y(f), b.position.z);
                    // The middle of a floor may fall on an inner wall or a stair, so the nearest
                    // walkable spot within 3 m is taken as the goal.
                    auto on = locked->sample_position(p, 3.0f);
                    ASSERT_TRUE(on) << b.name << " floor " << f;
                    auto path = locked->find_path(start, *on, 1.0f);
                    // Both outcomes mean shut off: no path at all, or one that ends before the
                    // goal. All floors are tried, since a way in could lead to just one of them.
                    EXPECT_TRUE(!path || !path->complete) << b.name << " floor " << f << " has another way in";
                }
                int guarded = 0;
                const ZoneBox3 in = inside_box(b);
                for (const glm::vec3& chest : t.pos_cofre)
                    if (std::abs(chest.x - in.centre.x) < in.size.x / 2 && std::abs(chest.z - in.centre.z) < in.size.z / 2)
                        ++guarded;
                EXPECT_GE(guarded, 1) << d.padlock_tag << " of " << b.name << " guards no chest";
            }
        EXPECT_EQ(tags, c.tags);
    }
}

// Records a capsule's side as the single-player volumes report it (entering a volume tells its
// side) and as the multiplayer ones do (entering and leaving a building, entering and leaving
// the open ground).
struct SideLog {
    std::vector<int> entered;      // 1 outside, 2 inside, in order
    int inside_enter = 0, inside_exit = 0, outside_enter = 0, outside_exit = 0;
    // Assigning a fresh value resets all fields, including any added later.
    void clear() { *this = {}; }
};

// Sits on a volume object and writes what happens there to a log shared by all probes of a world.
// The order of entries across volumes is kept in one list, which separate logs could not give.
class SideProbe : public core::ComponentOf<SideProbe> {
public:
    SideLog* log = nullptr;
    // 1 for outside and 2 for inside, as in the log.
    int side = 0;
    void on_trigger_enter(core::Object& other) override {
        // Other objects may touch the volumes too; only the walking capsule is counted.
        if (other.name() != "Player" || !log) return;
        log->entered.push_back(side);
        (side == 2 ? log->inside_enter : log->outside_enter)++;
    }
    void on_trigger_exit(core::Object& other) override {
        if (other.name() != "Player" || !log) return;
        (side == 2 ? log->inside_exit : log->outside_exit)++;
    }
};

// The pointers lead into the cached model, which outlives them. The door is null for a plain
// opening, and that tells the walk below that there is no leaf to move.
struct Doorway {
    const ZoneBuilding* building;
    std::string name;
    glm::vec3 sill;    // middle of the doorway at floor level
    glm::vec3 out;     // unit, out of the building
    const ZoneDoor* door = nullptr;
};

std::vector<Doorway> doorways(const ZoneModel& z) {
    std::vector<Doorway> out;
    // Any name other than the first three is taken for west, so callers must sort out inner walls
    // beforehand.
    auto dir = [](const std::string& wall) {
        if (wall == "north") return glm::vec3(0, 0, 1);
        if (wall == "south") return glm::vec3(0, 0, -1);
        if (wall == "east") return glm::vec3(1, 0, 0);
        return glm::vec3(-1, 0, 0);
    };
    for (const ZoneBuilding& b : z.buildings) {
        const glm::vec2 half = b.size / 2.0f;
        for (const ZoneOpening& o : b.openings) {
            // An opening whose sill is above 0.3 is a window, not something to walk through. Upper
            // floors are left out because nobody can stand in front of them.
            if (o.sill > 0.3f || o.floor != 0) continue;
            // Openings in inner walls carry that wall's own name and lead from room to room, not
            // out of the building.
            if (o.wall != "north" && o.wall != "south" && o.wall != "east" && o.wall != "west") continue;
            const glm::vec3 n = dir(o.wall);
            const float face = (o.wall == "north" || o.wall == "south") ? half.y : half.x;
            // The offset runs along the wall, so along x for north and south and along z for east
            // and west. The absolute values keep its sign the same on opposite walls.
            glm::vec3 along = glm::vec3(std::abs(n.z), 0, std::abs(n.x)) * o.offset;
            // Pulling the face in by half the wall's thickness gives the wall's middle: a building
            // 16 wide with 0.3 walls has its east sill at 8 - 0.15 = 7.85 from its centre.
            out.push_back({&b, b.name + " " + o.wall + " doorway", b.position + n * (face - b.wall_thickness / 2) + along, n});
        }
        for (const ZoneDoor& d : b.doors) {
            // The wall behind a false door is whole, so there is no way through.
            if (d.kind == DoorKind::false_door) continue;
            const DoorPlacement p = place_door(b, d);
            out.push_back({&b, d.name, p.position, dir(d.wall), &d});
        }
    }
    return out;
}

TEST(ShippedZones, EveryDoorwayReportsTheSideOnceEachWay) {
    for (int zone = 1; zone <= 5; ++zone) {
        SCOPED_TRACE("zone " + std::to_string(zone));
        core::World world;
        world.add_system<physics::PhysicsWorld>();
        auto built = build_zone(world, model(zone), {true, false, 0});
        ASSERT_TRUE(built);
        SideLog log;
        for (auto& [name, obj] : built->volumes) {
            int side = 0;
            if (name == model(zone).outside_volume) side = 1;
            for (const ZoneBuilding& b : model(zone).buildings)
                if (name == b.inside_volume) side = 2;
            // A side of 0 means that the name is neither the outside volume nor the inside volume
            // of a building.
            if (side == 0) continue;  // closing zones
            auto* p = obj->add<SideProbe>();
            p->log = &log;
            p->side = side;
        }
        core::Object* player = world.create("Player");
        auto* cc = player->add<physics::CharacterController>(0.4f, 2.0f);
        const auto ways = doorways(model(zone));
        // Guards against a zone that yields few or no doorways, for which the loop would pass
        // without testing much.
        ASSERT_GE(ways.size(), 4u);
        for (const Doorway& w : ways) {
            SCOPED_TRACE(w.name);
            if (w.door) {
                // Leaves are slid out of the way: the walk is about the volumes.
                core::Object* door = built->doors.at(w.door->name);
                // Moving the hinge one and a half widths to its own side takes the whole leaf past
                // the edge. For a 1.2 m door hinged on the left, the hinge goes to -1.8 and the
                // leaf covers about -1.8 to -0.6, where the doorway begins.
                door->transform().find(w.door->hinge)->set_local_position({(w.door->hinge_left ? -1.5f : 1.5f) * w.door->width, 0, 0});
            }
            // From inside the doorstep, so the walk crosses no box boundary out there.
            const glm::vec3 outside = w.sill + w.out * 1.8f + glm::vec3(0, 1.05f, 0);
            // The height of 1.05 is half of the 2 m capsule plus 5 cm, so it starts just clear of
            // the ground and is pressed down by the moves.
            player->transform().set_position(outside);
            // The jump is made on the transform and not through move, so the controller is
            // restarted at its new place before walking.
            cc->set_enabled(false);
            cc->set_enabled(true);
            for (int i = 0; i < 10; ++i) world.tick(kStep);
            // The log was emptied after the previous doorway, so this covers only the jump and the
            // ten settling ticks. Entering the outside volume is expected in that time and is
            // wiped by the clear that follows.
            ASSERT_EQ(log.inside_enter, 0) << "starts outside";
            log.clear();
            for (int i = 0; i < 113; ++i) {  // 4.5 m in at 2 m/s
                // The small push down in each move keeps the capsule on the floor over sills and
                // steps.
                cc->move(-w.out * (2.0f * kStep) + glm::vec3(0, -0.2f, 0));
                world.tick(kStep);
            }
            const glm::vec3 in = player->transform().position();
            // 113 ticks of 0.04 m make 4.52 m, so from 1.8 outside the walk should end about 2.7
            // inside. Asking for 1.5 allows for some friction with the frame but not for being
            // stopped in the doorway.
            EXPECT_GT(glm::dot(w.sill - in, w.out), 1.5f) << "the capsule got in";
            // The exact list catches flicker at the threshold, which would show as 2, 1, 2, and
            // also a missing report.
            EXPECT_EQ(log.entered, std::vector<int>{2}) << "walking in";
            EXPECT_EQ(log.inside_enter, 1);
            EXPECT_EQ(log.outside_exit, 1);
            EXPECT_EQ(log.outside_enter, 0);
            log.clear();
            for (int i = 0; i < 113; ++i) {
                cc->move(w.out * (2.0f * kStep) + glm::vec3(0, -0.2f, 0));
                world.tick(kStep);
            }
            // The way back covers the same 4.52 m and should end near the start, 1.8 outside.
            EXPECT_GT(glm::dot(player->transform().position() - w.sill, w.out), 1.2f) << "the capsule got out";
            EXPECT_EQ(log.entered, std::vector<int>{1}) << "walking out";
            EXPECT_EQ(log.inside_exit, 1);
            EXPECT_EQ(log.outside_enter, 1);
            EXPECT_EQ(log.outside_exit, 0);
            log.clear();
        }
        // Across the open ground from the first spawn column to the last: many boxes, one volume.
        const glm::vec3 a = kSpawns.at(zone).front(), b = kSpawns.at(zone)[3];
        player->transform().set_position(a + glm::vec3(0, 1.05f, 0));
        cc->set_enabled(false);
        cc->set_enabled(true);
        for (int i = 0; i < 10; ++i) world.tick(kStep);
        log.clear();
        const glm::vec3 dir = glm::normalize(b - a);
        // This counts the distance asked for, not the distance covered, so a blocked capsule
        // cannot keep the loop running. The check after it shows whether the capsule arrived. In
        // zone 1 that is 29 m, or about 725 ticks.
        for (float walked = 0; walked < glm::distance(a, b); walked += 2.0f * kStep) {
            cc->move(dir * (2.0f * kStep) + glm::vec3(0, -0.2f, 0));
            world.tick(kStep);
        }
        EXPECT_LT(glm::distance(player->transform().position() - glm::vec3(0, 1.05f, 0), b), 1.0f) << "walked the open ground";
        EXPECT_EQ(log.outside_exit, 0) << "no seam of the open ground is a way out of it";
        EXPECT_EQ(log.outside_enter, 0);
        EXPECT_TRUE(log.entered.empty());
    }
}

// Paths through every doorway are short: the mesh does not pinch a doorway shut.
TEST(ShippedZones, EveryDoorwayIsAWayThroughOnTheMesh) {
    for (int zone = 1; zone <= 5; ++zone) {
        SCOPED_TRACE("zone " + std::to_string(zone));
        auto m = mesh(zone);
        ASSERT_TRUE(m);
        for (const Doorway& w : doorways(model(zone))) {
            // The ends lie 1.5 m on either side of the sill, 3 m in a straight line. The limit of
            // 4 leaves room for a slight bend, while a detour through another door would be
            // longer.
            auto path = m->find_path(w.sill + w.out * 1.5f, w.sill - w.out * 1.5f, 1.0f);
            ASSERT_TRUE(path) << w.name;
            EXPECT_TRUE(path->complete) << w.name;
            EXPECT_LT(path->length(), 4.0f) << w.name << " is no way through";
        }
    }
}

// Agents sent through a padlocked doorway: a shut leaf holds them outside, a slid one lets them in.
TEST(ShippedZones, AShutLeafStopsAgentsAndAnOpenOneLetsThemThrough) {
    struct Case { int zone; const char* door; };
    for (Case c : {Case{1, "puerta11"}, Case{1, "puerta21"}, Case{3, "puerta13"}, Case{5, "puerta25"}}) {
        SCOPED_TRACE(c.door);
        core::World world;
        world.add_system<physics::PhysicsWorld>();
        auto* navsys = world.add_system<nav::NavSystem>();
        auto built = build_zone(world, model(c.zone), {true, false, 0});
        ASSERT_TRUE(built);
        // This is the mesh without walled-up doorways, so a path through the door exists all along
        // and only the shut leaf and its gate can hold the agent back.
        navsys->set_mesh(mesh(c.zone));
        const ZoneBuilding* building = nullptr;
        const ZoneDoor* door = nullptr;
        for (const ZoneBuilding& b : model(c.zone).buildings)
            for (const ZoneDoor& d : b.doors)
                if (d.name == c.door) building = &b, door = &d;
        ASSERT_TRUE(door);
        const DoorPlacement p = place_door(*building, *door);
        // Turns the yaw into the unit vector out of the wall: 90 degrees gives (1, 0, 0), which is
        // east.
        const glm::vec3 out(std::sin(glm::radians(p.yaw)), 0, std::cos(glm::radians(p.yaw)));
        core::Object* spider = world.create("Spider1");
        spider->transform().set_position(p.position + out * 4.0f);
        auto* agent = spider->add<nav::NavAgent>();
        agent->speed = 3.5f;
        world.tick(kStep);
        ASSERT_TRUE(agent->is_on_nav_mesh());
        const glm::vec3 goal = p.position - out * 3.5f;
        // How far the spider is past the doorway, measured inward: it starts at -4, is 0 in the
        // doorway, and would be 3.5 at the goal.
        auto depth = [&] { return glm::dot(p.position - spider->transform().position(), out); };
        float deepest = -100;
        for (int i = 0; i < 400; ++i) {  // 8 s
            // The goal is given again once a second, so an agent that has given up at the leaf
            // keeps trying and the shut door is tested throughout.
            if (i % 50 == 0) agent->set_destination(goal);
            world.tick(kStep);
            // The deepest point is kept, not the last one, so slipping through and coming back
            // would still be noticed.
            deepest = std::max(deepest, depth());
        }
        EXPECT_LT(deepest, -0.3f) << "the agent passed the shut leaf";
        auto* gate = built->doors.at(c.door)->get<ZoneDoorGate>();
        ASSERT_TRUE(gate);
        EXPECT_TRUE(gate->shut());
        // Only the hinge is moved; nothing is called on the gate. It has to find out from the
        // leaf's place that the doorway is free.
        built->doors.at(c.door)->transform().find(door->hinge)->set_local_position(
            {(door->hinge_left ? -1.5f : 1.5f) * door->width, 0, 0});
        for (int i = 0; i < 400; ++i) {
            if (i % 50 == 0) agent->set_destination(goal);
            world.tick(kStep);
        }
        EXPECT_FALSE(gate->shut());
        // Eight seconds at 3.5 m/s would cover 28 m, far more than the 7.5 m from start to goal,
        // so falling short means being held up and not being slow.
        EXPECT_GT(depth(), 2.5f) << "the agent went through the open doorway";
    }
}

}  // namespace
}  // namespace aranea::zone
