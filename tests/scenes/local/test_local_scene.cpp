// The "Local" scene: placement from the level table, and the table against the zones'
// walkable ground and volumes.
#include <cmath>
#include <set>

#include "match/tables/level_table.h"
#include "platform/nav/nav_mesh.h"
#include "scenes/local/local_fixture.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_loader.h"

using namespace aranea;
using aranea::testing_local::LocalScene;

namespace {

// Checks where the "Local" scene puts things once a zone is chosen, and whether the level table's
// positions fit the zones. The placement tests drive the scene through d_, then read the table
// afresh and look each object's position up in its list, so the table is the yardstick for the
// slots the scene says it drew. The table test starts no match: it takes the scene's navigation
// mesh and the loaded zone models and tries the listed points against both.
std::string table_text() {
    auto t = core::Package::read("tables/local.csv");
    return t ? *t : std::string();
}

// Height is left out on purpose: the start's y of 1.21 takes no part in the comparison, only the
// spot on the ground.
bool near_xz(glm::vec3 a, glm::vec3 b, float tol = 0.01f) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.z - b.z) <= tol;
}

// Gives the zero-based index of the first entry within a centimetre of p, height included, or -1
// when p matches none. Two entries at the same spot would both answer with the lower index.
template <size_t N>
int slot_of(const std::array<glm::vec3, N>& list, glm::vec3 p) {
    for (size_t i = 0; i < N; ++i)
        if (glm::distance(list[i], p) < 0.01f) return int(i);
    return -1;
}

}  // namespace

class Placement : public LocalScene {};

TEST_F(Placement, ItemsTrophyAndSoldierStandWhereTheTableSays) {
    struct Case { int zone; glm::vec3 start; };
    // The starts are written out here instead of being taken from the table, so they check the
    // scene independently of it.
    for (Case c : {Case{1, {0, 1.21f, 140}}, Case{2, {112, 1.21f, 139}}}) {
        SCOPED_TRACE("zone " + std::to_string(c.zone));
        if (c.zone == 2) {
            // Zone 2 needs the unlock; this case checks placement only, so choose it directly.
            d_->sw_activo = true;
        }
        d_->swcampo = true;
        ASSERT_TRUE(tap(c.zone == 1 ? "Campo01" : "Campo02"));
        const match::LevelTable t = match::leertablas(table_text(), std::to_string(c.zone));
        EXPECT_TRUE(near_xz(player()->transform().position(), c.start)) << "soldier at the zone's start";
        EXPECT_EQ(d_->jugadorDentrofuera, 1) << "the soldier starts outside";
        // One comparison covers two things: the chest stands on a listed slot, and ind_cofre names
        // that same slot. The medkit is checked alike through medici.
        EXPECT_EQ(slot_of(t.pos_cofre, d_->trofeo->transform().position()), d_->ind_cofre);
        EXPECT_EQ(slot_of(t.pos_botiquin, d_->botiquin->transform().position()), d_->medici);
        EXPECT_EQ(d_->mediciaux, d_->medici);
        // For the map and the skeleton any listed slot will do; these lines only rule out the -1
        // of a position that is not in the list.
        EXPECT_GE(slot_of(t.pos_mapa, d_->mapa->transform().position()), 0);
        EXPECT_GE(slot_of(t.pos_esqueleto, d_->esqueletoprincipal->transform().position()), 0);
        // The count alone would accept the wrong variant, so the line after it also asks for the
        // drawn one. indesque counts from 1: a draw of 3 means esqueletos[2].
        int shown = 0;
        for (auto& v : d_->esqueletos) shown += v->active_self() ? 1 : 0;
        EXPECT_EQ(shown, 1) << "one skeleton variant";
        EXPECT_TRUE(d_->esqueletos[d_->indesque - 1]->active_self());
        EXPECT_EQ((c.zone == 1 ? d_->Campo1 : d_->Campo2)->active_self(), true);
        EXPECT_EQ((c.zone == 1 ? d_->Campo2 : d_->Campo1)->active_self(), false);
        // This must be read before the run below, which lasts 1.1 seconds and so carries the scene
        // past its one second wait.
        EXPECT_EQ(d_->PanelAbierto, "MenuCampos") << "the match screen waits a second";
        run(1.1f);
        EXPECT_EQ(d_->PanelAbierto, "canvasjuego");
        EXPECT_TRUE(d_->comenzando);
        // The next zone starts from a fresh menu state.
        d_->inicio();
    }
}

TEST_F(Placement, DrawsSpreadOverTheWholeLists) {
    // Thirty starts of zone 1: every chest slot comes up and each draw stays inside its list.
    std::set<int> chests, medkits;
    // Calls the draw directly, without tapping a zone button. The sets drop repeats, so their
    // sizes count the different slots that came up.
    for (int i = 0; i < 40; ++i) {
        d_->posInicial();
        chests.insert(d_->ind_cofre);
        medkits.insert(d_->medici);
        EXPECT_GE(d_->indesque, 1);
        EXPECT_LE(d_->indesque, 4);
    }
    // 8 and 6 are the lengths of the chest and medkit lists, which the table test below pins as
    // num_cofre and num_botiquin.
    EXPECT_EQ(chests.size(), 8u);
    EXPECT_EQ(medkits.size(), 6u);
}

class TableAgainstZones : public LocalScene {};

// One mesh serves both zones, so it is fetched once, while the model and the table entries are
// loaded for each zone.
TEST_F(TableAgainstZones, EveryPositionIsWalkableReachableAndOnItsSide) {
    auto* navsys = world_->system<nav::NavSystem>();
    ASSERT_NE(navsys, nullptr);
    const nav::NavMesh* mesh = navsys->mesh();
    ASSERT_NE(mesh, nullptr) << "the scene built no navigation mesh";
    const std::string text = table_text();
    struct ZoneCase { int zone; const char* asset; glm::vec3 start; };
    for (ZoneCase z : {ZoneCase{1, "zone1", {0, 0, 140}}, ZoneCase{2, "zone2", {112, 0, 139}}}) {
        SCOPED_TRACE(z.asset);
        auto model = zone::load_zone_asset(z.asset);
        ASSERT_TRUE(model) << model.why();
        // Borders on x and z are exclusive. The half metre added to p.y lets a point lying exactly
        // on the box's bottom count as inside: with lo.y at 0 and p.y at 0, 0.5 > 0 holds.
        auto inside = [&](glm::vec3 p) {
            for (const auto& b : model->buildings) {
                zone::ZoneBox3 box = zone::inside_box(b);
                glm::vec3 lo = box.centre - box.size / 2.0f, hi = box.centre + box.size / 2.0f;
                if (p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z && p.y + 0.5f > lo.y && p.y < hi.y) return true;
            }
            return false;
        };
        // A failed ASSERT leaves only this lambda, so the remaining points are still tried; it has
        // to return void for that.
        auto reachable = [&](glm::vec3 p, const std::string& what) {
            auto on = mesh->sample_position(p, 0.7f);
            ASSERT_TRUE(on.has_value()) << what << " at " << p.x << "," << p.y << "," << p.z << " is off the mesh";
            // The search may reach 0.7 away, but less than 0.3 of it sideways, so the rest of the
            // allowance serves differences in height.
            EXPECT_LT(glm::distance(glm::vec2(on->x, on->z), glm::vec2(p.x, p.z)), 0.3f) << what;
            auto path = mesh->find_path(z.start, p, 1.0f);
            ASSERT_TRUE(path) << what << ": " << path.why();
            // A path can be found and still stop short of its goal, so completeness and the last
            // corner are checked apart from success.
            EXPECT_TRUE(path->complete) << what << " at " << p.x << "," << p.y << "," << p.z << " unreachable";
            if (!path->corners.empty()) {
                EXPECT_LT(glm::distance(path->corners.back(), *on), 0.5f) << what;
            }
        };
        const match::LevelTable t = match::leertablas(text, std::to_string(z.zone));
        EXPECT_EQ(t.num_cofre, 8);
        EXPECT_EQ(t.num_botiquin, 6);
        EXPECT_EQ(t.num_mapa, 6);
        EXPECT_EQ(t.num_esqueleto, 11);
        EXPECT_EQ(t.num_pisos, z.zone == 1 ? 4 : 3);
        for (auto& p : t.pos_cofre) reachable(p, "chest");
        for (auto& p : t.pos_botiquin) reachable(p, "medkit");
        for (auto& p : t.pos_esqueleto) reachable(p, "skeleton");
        for (auto& p : t.pos_mapa) {
            reachable(p, "map");
            if (z.zone == 1) {
                EXPECT_FALSE(inside(p)) << "zone 1 keeps its map outside, as its notice says";
            }
        }
        // Items lie on floors the floor labels know.
        for (auto& p : t.pos_cofre) {
            bool labelled = false;
            // Each floor is an open range from x to y, so a height exactly on a limit belongs to
            // no floor by that limit. One matching floor is enough.
            for (int i = 0; i < t.num_pisos; ++i) labelled |= t.lev_pisos[i].x < p.y && p.y < t.lev_pisos[i].y;
            EXPECT_TRUE(labelled) << "chest at height " << p.y;
        }
        for (int s = 1; s <= 6; ++s) {
            const std::string name = "Spider" + std::to_string(s);
            match::SpiderPositions sp = match::posiciones(text, std::to_string(z.zone), name);
            EXPECT_EQ(sp.num_arana, 4) << name;
            for (int i = 0; i < 4; ++i) {
                reachable(sp.pos_arana[i], name + " point " + std::to_string(i));
                // The order within a spider's list matters: points 0 and 1 must lie outside the
                // buildings, points 2 and 3 inside.
                EXPECT_EQ(inside(sp.pos_arana[i]), i >= 2) << name << " point " << i << " on the wrong side";
            }
        }
        // A padlocked doorway is the way in for walkers who opened it: paths lead through it.
        for (const auto& b : model->buildings)
            for (const auto& door : b.doors) {
                if (door.kind != zone::DoorKind::padlocked) continue;
                const zone::DoorPlacement at = zone::place_door(b, door);
                // Turns the door's yaw into a flat unit vector: 0 degrees gives (0, 0, 1) and 90
                // degrees gives (1, 0, 0).
                const glm::vec3 out_dir(std::sin(glm::radians(at.yaw)), 0, std::cos(glm::radians(at.yaw)));
                auto path = mesh->find_path(at.position + out_dir * 1.5f, at.position - out_dir * 1.5f, 1.0f);
                ASSERT_TRUE(path) << door.name;
                EXPECT_TRUE(path->complete) << door.name;
                // The two ends are 3 apart in a straight line, 1.5 on either side of the door. A
                // limit of 4 leaves room for a slight bend but not for a walk round to another
                // entrance.
                EXPECT_LT(path->length(), 4.0f) << door.name << ": the path goes through the doorway";
            }
        // Every building is entered through a door or doorway: a point inside each is reachable.
        for (const auto& b : model->buildings) {
            // Subtracting position.y cancels the one already in b.position, so the point's height
            // is floor_y(f) itself: with position.y at 2 and floor_y at 5, 2 + (5 - 2) = 5.
            for (int f : b.floors) reachable(b.position + glm::vec3(0, b.floor_y(f) - b.position.y, 0.5f), b.name + " floor " + std::to_string(f));
        }
    }
}
