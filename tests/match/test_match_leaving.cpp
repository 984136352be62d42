// Ways out of a match that must never leave the player stuck: leaving while paused, the back key
// after the end, taps during the zone hand-over, and a stored level out of range.
#include "frame/loading.h"
#include "frame/records/score_files.h"
#include "scenes/local/local_fixture.h"

using namespace aranea;
using testing_local::LocalScene;

namespace {

class Leaving : public LocalScene {
protected:
    void back() {
        input_->inject_back();
        tick();
    }
    // Runs up to `seconds` of frames until the menu is active and uncovered.
    bool reaches_open_menu(float seconds) {
        // The time is turned into a number of frames, and the loop stops early on success. An
        // active menu still under the loading cover does not count, since the player cannot see it
        // yet.
        for (int i = 0; i < int(seconds / testing_local::kFrame); ++i) {
            tick();
            auto* l = frame::Loading::Instancia;
            if (world_->scenes().active_scene() == "Menu" && l && !l->screen_visible()) return true;
        }
        return false;
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // line.
    void win_and_wait_for_end_screen() {
        calm_spiders();
        teleport(d_->trofeo->transform().position());
        run(2.0f);
        ASSERT_EQ(d_->PanelAbierto, "canvasfin");
    }
};

}  // namespace

// Pausing sets the time scale to 0, and it must be back at 1 once the menu is open. The back key
// has to open the exit panel even while time stands still.
TEST_F(Leaving, LeavingAPausedMatchOpensTheMenuAtNormalSpeed) {
    start_match(1, 1);
    ASSERT_TRUE(tap("b_pausa"));
    ASSERT_EQ(world_->time().scale(), 0.0f);
    back();
    ASSERT_EQ(d_->PanelAbierto, "panelexit");
    ASSERT_TRUE(tap("salirEsc"));
    EXPECT_TRUE(reaches_open_menu(4.0f)) << "the loading cover must lift on its own";
    EXPECT_EQ(world_->time().scale(), 1.0f);
}

TEST_F(Leaving, TheCoverLiftsOnRealTimeEvenIfTheNewSceneIsPaused) {
    start_match(1, 1);
    back();
    ASSERT_TRUE(tap("salirEsc"));
    for (int i = 0; i < 120 && world_->scenes().active_scene() != "Menu"; ++i) tick();
    ASSERT_EQ(world_->scenes().active_scene(), "Menu");
    // The scale goes to 0 after the menu has become active, so a cover that counted scaled time
    // would stay up for good.
    world_->time().set_scale(0);
    run(2.5f);
    EXPECT_FALSE(frame::Loading::Instancia->screen_visible());
}

TEST_F(Leaving, ASecondLeaveTapDuringTheSwitchLoadsOnce) {
    start_match(1, 1);
    back();
    ASSERT_TRUE(tap("salirEsc"));
    // This direct call plays the second tap, in the middle of the switch. The extra second further
    // down lets a second load show up before the events are counted.
    frame::Loading::Instancia->CargarEscena("Menu");
    ASSERT_TRUE(reaches_open_menu(4.0f));
    run(1.0f);
    size_t menus = 0;
    for (auto& e : events("scene"))
        if (e.find("\"Menu\"") != std::string::npos) ++menus;
    EXPECT_EQ(menus, 1u);
}

TEST_F(Leaving, TheBackKeyOnTheEndScreenLeadsToTheMenu) {
    start_match(1, 1);
    win_and_wait_for_end_screen();
    back();
    EXPECT_NE(d_->PanelAbierto, "panelexit") << "no exit panel over a finished match";
    EXPECT_TRUE(reaches_open_menu(4.0f));
}

TEST_F(Leaving, AnExitPanelOpenWhenTheMatchEndsGivesWayToTheEndScreen) {
    start_match(1, 1);
    calm_spiders();
    back();
    ASSERT_EQ(d_->PanelAbierto, "panelexit");
    teleport(d_->trofeo->transform().position());
    run(2.0f);
    ASSERT_EQ(d_->PanelAbierto, "canvasfin");
    back();
    EXPECT_TRUE(reaches_open_menu(4.0f)) << "the back key still works on the end screen";
}

TEST_F(Leaving, BackDuringTheEndSequenceWaitsForTheEndScreenAndStayReturnsToIt) {
    start_match(1, 1);
    calm_spiders();
    teleport(d_->trofeo->transform().position());
    run(0.5f);
    // The match is already won but its end screen is still to come. A back press in this gap opens
    // no exit panel, and the end screen must still arrive.
    ASSERT_EQ(d_->sw, 2);
    back();
    EXPECT_NE(d_->PanelAbierto, "panelexit");
    run(1.5f);
    ASSERT_EQ(d_->PanelAbierto, "canvasfin");
    // "Stay" reached by any path after the end goes back to the end screen, not a frozen match.
    d_->noSalir();
    EXPECT_EQ(d_->PanelAbierto, "canvasfin");
    EXPECT_TRUE(d_->swsalir);
}

class ZoneOneChosen : public LocalScene {
protected:
    void prepare() override {
        frame::ScoreFiles f(core::DataDir::path());
        ASSERT_TRUE(f.save(f.path(frame::ScoreFiles::level_file(frame::LevelFamily::zone1, 3)),
                           frame::DatosAGuardar{999, 0}));  // zone 2 stays locked
    }
};

// Between the tap on the zone and comenzando turning true, the buttons still take taps. Campo02
// would open the locked notice, and Level1 and Level3 would change the level. The choice made
// first, zone 1 at level 2, must hold in the director, the game state and the preferences.
TEST_F(ZoneOneChosen, TapsDuringTheHandOverChangeNothing) {
    ASSERT_TRUE(tap("Level2"));
    ASSERT_TRUE(tap("Campo01"));
    for (const char* other : {"Campo02", "Level3", "Campo01", "Level1"}) {
        SCOPED_TRACE(other);
        ASSERT_TRUE(tap(other));
        EXPECT_EQ(d_->juego, 1);
        EXPECT_EQ(d_->nivel, 2);
        EXPECT_EQ(frame::EstadoJuego1::estadoJuego1->num_scena, 1);
        EXPECT_EQ(frame::EstadoJuego1::estadoJuego1->num_nivel, 2);
        EXPECT_NE(d_->PanelAbierto, "PanelNoActivo");
    }
    EXPECT_EQ(core::Preferences::current().get_int("niveles", 0), 2);
    run(1.2f);
    ASSERT_TRUE(d_->comenzando);
    EXPECT_EQ(events("zone").size(), 1u);
    calm_spiders();
    teleport(d_->trofeo->transform().position());
    run(2.0f);
    frame::ScoreFiles f(core::DataDir::path());
    // The record shows which choice was played: the 200 points are in the file of zone 1, level 2,
    // and zone 2 has no file for that level.
    EXPECT_EQ(f.load(f.path(frame::ScoreFiles::level_file(frame::LevelFamily::zone1, 2))).puntuacionMaxima, 200);
    EXPECT_FALSE(core::file_exists(f.path(frame::ScoreFiles::level_file(frame::LevelFamily::zone2, 2))));
}

struct StoredLevelCase {
    int stored, read;
};

class StoredLevel : public LocalScene, public ::testing::WithParamInterface<StoredLevelCase> {
protected:
    void prepare() override { core::Preferences::current().set_int("niveles", GetParam().stored); }
};

// The corrected level must reach both the director and num_nivel. The spiders are not calmed here,
// because at least one has to end up more than 0.5 from its start after 3 s.
TEST_P(StoredLevel, IsReadAsTheNearestValidLevelAndTheSpidersHunt) {
    EXPECT_EQ(d_->nivel, GetParam().read);
    ASSERT_TRUE(tap("Campo01"));
    run(1.2f);
    ASSERT_TRUE(d_->comenzando);
    EXPECT_EQ(frame::EstadoJuego1::estadoJuego1->num_nivel, GetParam().read);
    std::vector<glm::vec3> before;
    for (auto& a : d_->aranas) before.push_back(a->transform().position());
    run(3.0f);
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (glm::distance(before[i], d_->aranas[i]->transform().position()) > 0.5f) ++moved;
    EXPECT_GT(moved, 0) << "spiders that never move";
}

// Valid levels run from 1 to 3: 0 and -4 are read as 1, 4 and 99 as 3.
INSTANTIATE_TEST_SUITE_P(OutOfRange, StoredLevel,
                         ::testing::Values(StoredLevelCase{0, 1}, StoredLevelCase{-4, 1},
                                           StoredLevelCase{4, 3}, StoredLevelCase{99, 3}));
