// Spiders hunting in the real zones of the "Local" scene, with real physics and navigation:
// up and down the flights of a building to the soldier, alone and six at once.
#include "scenes/local/local_fixture.h"

#include <algorithm>
#include <vector>

#include "platform/nav/nav_agent.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_loader.h"
#include "spiders/ai_spider2.h"

namespace aranea::testing_local {
namespace {

class BuildingHunt : public LocalScene {
protected:
    uint64_t seed() const override { return 5; }
    std::vector<spiders::AiSpider2*> all_spiders() {
        std::vector<spiders::AiSpider2*> sp;
        for (auto& a : d_->aranas) sp.push_back(a->get<spiders::AiSpider2>());
        return sp;
    }
    // Inside a building whose padlocked door is shut: a spider there cannot come out.
    static bool behind_a_padlock(const glm::vec3& p) {
        static const zone::ZoneModel z = zone::load_zone_asset("zone1").value();
        for (const auto& b : z.buildings) {
            bool locked = false;
            for (const auto& d : b.doors) locked |= d.kind == zone::DoorKind::padlocked;
            const zone::ZoneBox3 in = zone::inside_box(b);
            if (locked && std::abs(p.x - in.centre.x) < in.size.x / 2 && std::abs(p.z - in.centre.z) < in.size.z / 2)
                return true;
        }
        return false;
    }
    // Six spiders crowd to the soldier held still on two upper floors of the tower, 40 s each:
    // none may stand still short of him for 5 s, and at least two reach him.
    void crowd_to_the_soldier_upstairs() {
        start_match(1, 3);
        // The soldier on the trophy would win the match and stop the hunt; keep it out of the tower.
        if (core::Object* t = d_->trofeo.get()) t->transform().set_position({-23, -3, 121});
        for (glm::vec3 feet : {glm::vec3(6, 6, 183), glm::vec3(13, 3, 186)}) {
            SCOPED_TRACE(std::to_string(feet.x) + "," + std::to_string(feet.y) + "," + std::to_string(feet.z));
            teleport(feet);
            auto sp = all_spiders();
            std::vector<float> still(sp.size(), 0);
            std::vector<glm::vec3> last(sp.size());
            for (size_t i = 0; i < sp.size(); ++i) last[i] = sp[i]->transform().position();
            int most_biting = 0;
            for (float t = 0; t < 40; t += kFrame) {
                tick();
                d_->lavida = 100;
                player()->transform().set_position(feet + glm::vec3(0, 1.0f, 0));
                int biting = 0;
                for (size_t i = 0; i < sp.size(); ++i) {
                    const glm::vec3 now = sp[i]->transform().position();
                    biting += sp[i]->distance <= sp[i]->distancia1 ? 1 : 0;
                    // Waiting close behind the ones already biting is fine; standing still farther off is a jam.
                    if (sp[i]->distance > 3.0f && !behind_a_padlock(now) && glm::distance(now, last[i]) < 0.2f * kFrame)
                        still[i] += kFrame;
                    else
                        still[i] = 0;
                    EXPECT_LT(still[i], 5.0f) << "spider " << i + 1 << " jammed at " << now.x << "," << now.y << "," << now.z;
                    if (still[i] >= 5.0f) still[i] = -1000;  // once
                    last[i] = now;
                }
                most_biting = std::max(most_biting, biting);
            }
            EXPECT_GE(most_biting, 2) << "spiders reach the soldier";
        }
    }
};

TEST_F(BuildingHunt, ASpiderClimbsAndDescendsFlightsToTheSoldierWithoutStopping) {
    start_match(1, 3);
    auto sp = all_spiders();
    // With every spider stopped and only sp[0] started again, no other spider can block the stairs
    // or bite first.
    for (auto* s : sp) s->detenerarana();
    struct Case { glm::vec3 soldier, spider; };
    // In the tower up two flights and up one, in the store up one, and down into the hut's cellar.
    for (Case c : {Case{{6, 6, 183}, {4, 0, 182}}, Case{{13, 3, 186}, {4, 0, 182}}, Case{{8, 6, 189}, {15, 0, 189}},
                   Case{{-27, -3, 122}, {-27, 0, 118.5f}}}) {
        SCOPED_TRACE(std::to_string(c.soldier.x) + "," + std::to_string(c.soldier.y) + "," + std::to_string(c.soldier.z));
        teleport(c.soldier);
        spiders::AiSpider2* s = sp[0];
        s->inicia_arana();
        // 2 is the value spiders take when the soldier goes inside, a change that also moves them
        // to a spawn point, so it is set before the chosen position.
        s->sidentrofuera = 2;
        s->nueva_posicion(c.spider);
        float still = 0, longest = 0;
        bool reached = false;
        glm::vec3 last = s->transform().position();
        for (float t = 0; t < 35 && !reached; t += kFrame) {
            tick();
            d_->lavida = 100;
            const glm::vec3 now = s->transform().position();
            reached = s->distance <= s->distancia1;
            // One faster frame puts the clock back to 0, so longest holds the longest unbroken
            // pause and not the sum of short ones.
            still = glm::distance(now, last) < 0.2f * kFrame ? still + kFrame : 0;
            longest = std::max(longest, still);
            last = now;
        }
        EXPECT_TRUE(reached) << "the spider stopped at " << last.x << "," << last.y << "," << last.z << ", "
                             << s->distance << " m away";
        EXPECT_LT(longest, 2.0f) << "the spider stood still on its way";
        s->detenerarana();
    }
}

TEST_F(BuildingHunt, SixSpidersCrowdingToTheSoldierUpstairsDoNotJam) { crowd_to_the_soldier_upstairs(); }

// Random sequences that once left one spider locked outside the ring round the soldier, or held
// the ring out of bite range, with the trophy out of the way.
class BuildingCrowd : public BuildingHunt, public ::testing::WithParamInterface<uint64_t> {
protected:
    uint64_t seed() const override { return GetParam(); }
};

TEST_P(BuildingCrowd, SixSpidersCrowdingUpstairsDoNotJam) { crowd_to_the_soldier_upstairs(); }

INSTANTIATE_TEST_SUITE_P(Sequences, BuildingCrowd, ::testing::Values(4, 7, 17, 23, 25, 30));

TEST_F(BuildingHunt, ASpiderShutInBehindAPadlockComesBackWhereItCanReachTheSoldier) {
    start_match(1, 3);
    auto sp = all_spiders();
    for (auto* s : sp) s->detenerarana();
    teleport({13, 3, 186});  // the tower's first floor; the barracks' padlocked door stays shut
    spiders::AiSpider2* s = sp[0];
    s->inicia_arana();
    s->sidentrofuera = 2;
    s->nueva_posicion({-14, 0, 168});  // inside the barracks
    ASSERT_TRUE(behind_a_padlock(s->transform().position()));
    // -1 means "not yet"; real times start at 0, so the first frame can be told apart from never.
    float out_at = -1, reached_at = -1;
    for (float t = 0; t < 60 && reached_at < 0; t += kFrame) {
        tick();
        d_->lavida = 100;
        if (out_at < 0 && !behind_a_padlock(s->transform().position())) out_at = t;
        if (s->distance <= s->distancia1) reached_at = t;
    }
    // A spider that never gets out leaves out_at at -1, which would pass the upper bound below but
    // fails this one.
    EXPECT_GE(out_at, spiders::AiSpider2::stuck_time) << "it tried the shut way first";
    EXPECT_LT(out_at, 20.0f) << "it came back elsewhere once it stood at the shut door";
    EXPECT_GE(reached_at, 0) << "and reached the soldier";
}

}  // namespace
}  // namespace aranea::testing_local
