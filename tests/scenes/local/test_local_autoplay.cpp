// Autoplay plays whole matches headless over several seeds: it chooses a zone, the match
// ends by itself, and the scene goes back to the menu.
#include "frame/records/score_files.h"
#include "match/actor_links.h"
#include "match/autoplay/autoplay.h"
#include "scenes/local/local_fixture.h"

using namespace aranea;

namespace {

class AutoplayRun : public testing_local::LocalScene, public ::testing::WithParamInterface<uint64_t> {
protected:
    bool autoplay() const override { return true; }
    uint64_t seed() const override { return GetParam(); }
};

TEST_P(AutoplayRun, PlaysAMatchToItsEndAndReturnsToTheMenu) {
    if (!match::soldier_of(player())) GTEST_SKIP() << "the soldier is not part of this build";
    ASSERT_NE(find("nueva_arana")->get<match::Autoplay>(), nullptr);
    for (int i = 0; i < int(240 / testing_local::kFrame); ++i) {
        tick();
        if (world_->scenes().active_scene() == "Menu") break;
    }
    EXPECT_EQ(events("zone").size(), 1u) << "the bot chose one zone";
    ASSERT_FALSE(events("end").empty()) << "no match end within four minutes";
    EXPECT_EQ(events("end").size(), 1u);
    EXPECT_EQ(world_->scenes().active_scene(), "Menu");
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayRun, ::testing::Values(1u, 2u, 3u, 4u, 5u));

// With zone 2 open the bot may pick either zone; both play to their end.
class AutoplayBothZones : public AutoplayRun {
protected:
    void prepare() override {
        frame::ScoreFiles f(core::DataDir::path());
        ASSERT_TRUE(f.save(f.path(frame::ScoreFiles::level_file(frame::LevelFamily::zone1, 3)),
                           frame::DatosAGuardar{1000, 0}));
    }
};

TEST_P(AutoplayBothZones, PlaysEitherZoneToItsEnd) {
    if (!match::soldier_of(player())) GTEST_SKIP() << "the soldier is not part of this build";
    for (int i = 0; i < int(240 / testing_local::kFrame) && world_->scenes().active_scene() != "Menu"; ++i) tick();
    ASSERT_EQ(events("zone").size(), 1u);
    ASSERT_EQ(events("end").size(), 1u) << events("zone")[0];
    EXPECT_EQ(world_->scenes().active_scene(), "Menu");
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayBothZones, ::testing::Values(6u, 7u, 8u, 9u));

}  // namespace
