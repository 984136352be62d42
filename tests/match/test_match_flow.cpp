// The zone menu, the zone-2 unlock, the advert rhythm, the end of a match and its records,
// in the real "Local" scene.
#include "frame/records/score_files.h"
#include "scenes/local/local_fixture.h"
#include "frame/ajustes.h"
#include "platform/render/render_settings.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

using namespace aranea;
using testing_local::LocalScene;

namespace {

// An advert layer stand-in that counts, so the rhythm is seen from outside the director.
class CountingAdverts : public match::AdvertHook {
public:
    int banners = 0;
    void show_banner() override { ++banners; }
};

// Stores an expert record, level 3 of zone 1, before the scene opens, so the director finds it
// when it decides on the lock of zone 2. The derived fixtures choose the number.
class WithExpertRecord : public LocalScene {
protected:
    int record = 0;
    void prepare() override {
        frame::ScoreFiles f(core::DataDir::path());
        ASSERT_TRUE(f.save(f.path(frame::ScoreFiles::level_file(frame::LevelFamily::zone1, 3)),
                           frame::DatosAGuardar{record, 0}));
    }
};

class Unlock999 : public WithExpertRecord {
protected:
    // The number has to be set before the base writes the file, or the file would hold 0.
    void prepare() override { record = 999; WithExpertRecord::prepare(); }
};
class Unlock1000 : public WithExpertRecord {
protected:
    void prepare() override { record = 1000; WithExpertRecord::prepare(); }
};

}  // namespace

TEST_F(LocalScene, FirstOpeningStoresLevelOneAndShowsPlayer) {
    auto& prefs = core::Preferences::current();
    // The fallback 0 differs from the expected 1, so a missing key fails; the -1 on the next line
    // does the same for a stored 0.
    EXPECT_EQ(prefs.get_int("niveles", 0), 1);
    EXPECT_EQ(prefs.get_int("Banderas", -1), 0);
    EXPECT_EQ(text("nombre_player1"), "Player");
    EXPECT_EQ(d_->PanelAbierto, "MenuCampos");
    EXPECT_FALSE(d_->sw_activo) << "no records: zone 2 locked";
    ASSERT_TRUE(tap("Level3"));
    EXPECT_EQ(prefs.get_int("niveles", 0), 3);
    EXPECT_EQ(d_->nivel, 3);
    EXPECT_GT(find("textexpert")->get<ui::Text>()->color.g, 0.8f);
    EXPECT_LT(find("textexpert")->get<ui::Text>()->color.r, 0.5f) << "the chosen level is green";
    EXPECT_EQ(find("texteasy")->get<ui::Text>()->color, (ui::Color{1, 1, 1, 1}));
}

TEST_F(Unlock999, ZoneTwoStaysLockedOnePointShort) {
    EXPECT_FALSE(d_->sw_activo);
    EXPECT_EQ(find("llave2")->get<ui::Image>()->sprite, d_->mboton[1]);
    EXPECT_EQ(text("progreso2"), "999 / 1000 expert");
    EXPECT_TRUE(find("progreso2")->active_self());
    ASSERT_TRUE(tap("Campo02"));
    EXPECT_EQ(d_->PanelAbierto, "PanelNoActivo");
    EXPECT_EQ(text("TexNoActivo"), "Have 1000 points or more at Expert level from the previous game zone.");
    EXPECT_EQ(frame::EstadoJuego1::estadoJuego1->num_scena, 2) << "the zone is handed over even when locked";
    ASSERT_TRUE(tap("SalirNoActivo"));
    EXPECT_EQ(d_->PanelAbierto, "MenuCampos");
    EXPECT_TRUE(events("zone").empty());
}

// The limit is inclusive: 999 keeps the zone locked and 1000 opens it.
TEST_F(Unlock1000, ZoneTwoOpensAtExactlyOneThousand) {
    EXPECT_TRUE(d_->sw_activo);
    EXPECT_EQ(find("llave2")->get<ui::Image>()->sprite, d_->mboton[0]);
    EXPECT_FALSE(find("progreso2")->active_self()) << "an open zone shows no progress";
    start_match(2, 3);
    EXPECT_EQ(d_->juego, 2);
    EXPECT_TRUE(d_->Campo2->active_self());
    ASSERT_EQ(events("zone").size(), 1u);
    EXPECT_NE(events("zone")[0].find("\"zone\":2"), std::string::npos);
}

// Locked choices count too. The third choice is used up by the advert: swcampo stays true, no zone
// event is written, and the player has to choose again. The fourth starts the zone and clears
// swcampo, after which a further press adds neither an advert nor a second event.
TEST_F(Unlock999, TheThirdZoneChoiceShowsTheAdvertEvenAfterLockedChoices) {
    auto ads = std::make_shared<CountingAdverts>();
    match::AdvertHook::set(ads);
    ASSERT_TRUE(tap("Campo02"));  // 1: locked
    ASSERT_TRUE(tap("SalirNoActivo"));
    ASSERT_TRUE(tap("Campo02"));  // 2: locked
    ASSERT_TRUE(tap("SalirNoActivo"));
    EXPECT_EQ(ads->interstitials(), 0);
    ASSERT_TRUE(tap("Campo01"));  // 3: the advert instead of the zone
    EXPECT_EQ(ads->interstitials(), 1);
    EXPECT_EQ(d_->PanelAbierto, "MenuCampos") << "the menu stays after the advert";
    EXPECT_TRUE(d_->swcampo);
    EXPECT_TRUE(events("zone").empty());
    ASSERT_TRUE(tap("Campo01"));  // 4: starts
    EXPECT_FALSE(d_->swcampo);
    ASSERT_TRUE(tap("Campo01"));  // a second press once started does nothing
    EXPECT_EQ(ads->interstitials(), 1);
    EXPECT_EQ(events("zone").size(), 1u);
}

TEST_F(LocalScene, TheDefaultAdvertHookLogsAnAdEvent) {
    // The click counter is static, so it can be set from here; at 2 the next tap is the third and
    // brings the advert.
    match::NuevaArana1::num_click2 = 2;
    ASSERT_TRUE(tap("Campo01"));
    ASSERT_EQ(events("ad").size(), 1u);
    EXPECT_NE(events("ad")[0].find("\"kind\":\"interstitial\""), std::string::npos);
    const std::string ad = events("ad")[0];
    EXPECT_TRUE(ad.find("\"npa\":true") != std::string::npos || ad.find("\"npa\":1") != std::string::npos ||
                ad.find("\"npa\":\"1\"") != std::string::npos)
        << "no consent stored: non-personalised; " << ad;
}

class MatchEnd : public LocalScene {
protected:
    // Walks the soldier onto the trophy.
    void touch_trophy() { teleport(d_->trofeo->transform().position()); }
    std::shared_ptr<CountingAdverts> ads = std::make_shared<CountingAdverts>();
    // The counting hook goes in once the scene is open. Since gtest builds a new fixture for each
    // test, the counts start at 0 each time.
    void SetUp() override {
        LocalScene::SetUp();
        match::AdvertHook::set(ads);
    }
};

TEST_F(MatchEnd, HealthReachingZeroEndsTheMatchOnce) {
    start_match(1, 2);
    calm_spiders();
    d_->heridasSi(60);
    // One hit of 100 is enough to kill in a later test, so two of 60 overshoot; life must stop at
    // 0 instead of going negative.
    d_->heridasSi(60);
    EXPECT_EQ(d_->lavida, 0);
    EXPECT_EQ(text("PorVida"), "0");
    tick();
    d_->heridasSi(0.5f);
    run(1.0f);
    EXPECT_NE(d_->PanelAbierto, "canvasfin") << "the end screen waits 1.2 s";
    run(0.3f);
    EXPECT_EQ(d_->PanelAbierto, "canvasfin");
    d_->heridasSi(5);
    run(2.0f);
    EXPECT_EQ(d_->deaths(), 1);
    EXPECT_EQ(d_->ended(), 1);
    // The result is held in sw: 1 for a loss, 2 for a win.
    EXPECT_EQ(d_->sw, 1);
    ASSERT_EQ(events("end").size(), 1u);
    EXPECT_NE(events("end")[0].find("\"outcome\":\"lost\""), std::string::npos);
    EXPECT_FALSE(find("cofre1")->active_self());
    EXPECT_EQ(ads->interstitials(), 1) << "a loss brings the interstitial";
}

// The bonus arrives by a delayed step, so the score is read twice: 50 at the touch, then 50 + 200
// = 250 after 0.25 s. The end screen, the record and the end event must show the total with the
// bonus.
TEST_F(MatchEnd, TheTrophyAddsTwoHundredThenWins) {
    start_match(1, 2);
    calm_spiders();
    d_->Puntuacion(50);
    touch_trophy();
    EXPECT_EQ(d_->puntuacion, 50) << "the bonus waits 0.2 s";
    run(0.25f);
    EXPECT_EQ(d_->puntuacion, 250);
    EXPECT_EQ(text("puntos_player1"), "250");
    EXPECT_EQ(d_->sw, 2);
    EXPECT_EQ(d_->trofeo->transform().position(), d_->posinicialtrofeo) << "the trophy goes back";
    run(1.5f);
    EXPECT_EQ(d_->PanelAbierto, "canvasfin");
    EXPECT_EQ(text("rpuntos_player1"), "250");
    EXPECT_EQ(text("Text_Record"), "250") << "a first match is its own record";
    EXPECT_TRUE(find("nuevo_record")->active_self()) << "the record rose from nothing";
    EXPECT_TRUE(find("cofre1")->active_self());
    // The extra 2 s give a late interstitial time to appear before its absence is checked.
    run(2.0f);
    EXPECT_EQ(ads->interstitials(), 0) << "no interstitial after a win";
    ASSERT_EQ(events("end").size(), 1u);
    EXPECT_NE(events("end")[0].find("\"outcome\":\"won\""), std::string::npos);
    EXPECT_NE(events("end")[0].find("\"score\":250"), std::string::npos);
    EXPECT_FALSE(events("pickup").empty());
}

// At 0.75 s after the touch the win is not final yet. The death turns sw from 2 to 1 and there is
// still one end and one event, so the outcome is reported after this window, with the 200 points
// kept.
TEST_F(MatchEnd, ADeathInTheSecondAfterTheTrophyTurnsItIntoALoss) {
    start_match(1, 1);
    calm_spiders();
    touch_trophy();
    run(0.25f);
    ASSERT_EQ(d_->sw, 2);
    run(0.5f);
    d_->heridasSi(100);  // the spiders still bite in the first second
    run(2.0f);
    EXPECT_EQ(d_->sw, 1);
    EXPECT_EQ(d_->ended(), 1);
    EXPECT_FALSE(find("cofre1")->active_self());
    EXPECT_EQ(ads->interstitials(), 1);
    ASSERT_EQ(events("end").size(), 1u);
    EXPECT_NE(events("end")[0].find("\"outcome\":\"lost\""), std::string::npos);
    EXPECT_NE(events("end")[0].find("\"score\":200"), std::string::npos);
}

// The trophy alone gives 200 points. The same number must be on disk and in the game state held in
// memory.
TEST_F(MatchEnd, TheRecordFileAfterAFirstMatch) {
    const std::string file = core::DataDir::path() + "/nivel2.dat";
    ASSERT_FALSE(core::file_exists(file));
    start_match(1, 2);
    calm_spiders();
    touch_trophy();
    run(2.0f);
    ASSERT_TRUE(core::file_exists(file)) << "the level record file is written";
    frame::ScoreFiles f(core::DataDir::path());
    EXPECT_EQ(f.load(file).puntuacionMaxima, 200);
    EXPECT_EQ(frame::EstadoJuego1::estadoJuego1->recordNiveles(1, 2), 200);
    EXPECT_FALSE(core::file_exists(core::DataDir::path() + "/nivel1.dat")) << "other levels untouched";
    // Leaving goes back to the menu through the loader.
    ASSERT_TRUE(tap("salirfin"));
    // The scene change goes through the loader and takes time; the limit of 600 frames stops the
    // loop if the menu does not come.
    for (int i = 0; i < 600 && world_->scenes().active_scene() != "Menu"; ++i) tick();
    EXPECT_EQ(world_->scenes().active_scene(), "Menu");
}

TEST_F(MatchEnd, ALowerScoreKeepsTheOldRecordInTheRecordText) {
    frame::ScoreFiles f(core::DataDir::path());
    // This file is written after the scene has opened, so the record has to be read later than
    // that. The stored 300 must then stay the maximum over the new 200.
    ASSERT_TRUE(f.save(f.path("/nivel1.dat"), frame::DatosAGuardar{300, 0}));
    start_match(1, 1);
    calm_spiders();
    touch_trophy();
    run(2.0f);
    EXPECT_EQ(text("rpuntos_player1"), "200");
    EXPECT_EQ(text("Text_Record"), "300");
    EXPECT_FALSE(find("nuevo_record")->active_self()) << "a lower score is no new record";
    EXPECT_EQ(f.load(f.path("/nivel1.dat")).puntuacionMaxima, 300);
}

// Calling pausar toggles the pause, whereas losing focus may only set it. If it toggled as well,
// the second loss of focus in a row would start the match again while the player is away.
TEST_F(LocalScene, LosingFocusOrGoingToTheBackgroundPausesOnlyAMatchInPlay) {
    world_->set_application_focus(false);
    EXPECT_EQ(world_->time().scale(), 1.0f) << "the zone menu has nothing to pause";
    start_match(1, 1);
    calm_spiders();
    ASSERT_EQ(d_->PanelAbierto, "canvasjuego");
    world_->set_application_focus(false);
    EXPECT_EQ(world_->time().scale(), 0.0f);
    world_->set_application_focus(true);
    EXPECT_EQ(world_->time().scale(), 0.0f) << "coming back keeps the pause until the player resumes";
    world_->set_application_focus(false);
    EXPECT_EQ(world_->time().scale(), 0.0f) << "a second loss does not resume it";
    d_->pausar();
    EXPECT_EQ(world_->time().scale(), 1.0f);
    world_->set_application_paused(true);
    EXPECT_EQ(world_->time().scale(), 0.0f);
    world_->set_application_paused(false);
    d_->pausar();
}

TEST_F(LocalScene, SettingsOpenFromTheMatchPauseItAndAreKeptAndApplied) {
    start_match(1, 1);
    calm_spiders();
    ASSERT_TRUE(tap("b_ajustes"));
    core::Object* panel = find("PanelAjustes");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->active_self());
    EXPECT_EQ(world_->time().scale(), 0.0f) << "the match stands still behind the settings";
    find("ajuste_musica")->get<ui::Slider>()->set_value(0.25f);
    find("ajuste_sensibilidad")->get<ui::Slider>()->set_value(2.0f);
    find("ajuste_invertir")->get<ui::Toggle>()->set_is_on(true);
    find("ajuste_zurdo")->get<ui::Toggle>()->set_is_on(true);
    ASSERT_TRUE(tap("ajuste_calidad_0"));
    EXPECT_EQ(render::RenderSettings::quality(), render::GraphicsQuality::low) << "applied at once";
    ASSERT_TRUE(tap("ajustes_cerrar"));
    EXPECT_FALSE(panel->active_self());
    EXPECT_EQ(world_->time().scale(), 1.0f) << "closing lets the match go on";
    auto& prefs = core::Preferences::current();
    EXPECT_FLOAT_EQ(prefs.get_float(frame::Ajustes::key_music, 1), 0.25f);
    EXPECT_EQ(prefs.get_int(frame::Ajustes::key_quality, 2), 0);
    EXPECT_EQ(prefs.get_int(frame::Ajustes::key_invert, 0), 1);
    const frame::Ajustes a = frame::Ajustes::current();
    // Sensitivity 2 turns 0.5 into 1.0, and inversion changes the sign of the vertical part, which
    // gives (1, -1).
    EXPECT_EQ(a.look({0.5f, 0.5f}), glm::vec2(1.0f, -1.0f)) << "faster and inverted";
    // Left-handed: the stick goes right and the buttons swap sides.
    tick();
    // The swapped layout is read after one more frame: the stick against half the screen width,
    // the fire button against the anchor middle, 0.5.
    EXPECT_GT(input_->controls().stick_center().x, float(core::Device::screen_width()) / 2);
    EXPECT_LT(find("b_disparo")->get<ui::RectTransform>()->anchor_min.x, 0.5f);
    // Out-of-range stored values read as the nearest valid ones.
    prefs.set_float(frame::Ajustes::key_sensitivity, 50);
    // The limits are applied by load: 50 becomes max_sensitivity and 9 becomes 2.
    prefs.set_int(frame::Ajustes::key_quality, 9);
    EXPECT_FLOAT_EQ(frame::Ajustes::load().sensitivity, frame::Ajustes::max_sensitivity);
    EXPECT_EQ(frame::Ajustes::load().quality, 2);
    // The quality is held statically, so the low setting chosen above would carry over into the
    // tests that follow.
    render::RenderSettings::set_quality(render::GraphicsQuality::high);
}

// The arrow and the view are compared on the ground plane, with x and z alone. The soldier looks
// along the negative of his forward vector, hence the minus sign. A dot product above 0.99 allows
// about 8 degrees of error.
TEST_F(LocalScene, TheSoldiersMapArrowPointsWhereHeLooks) {
    start_match(1, 1);
    calm_spiders();
    for (float yaw : {0.0f, 90.0f, 200.0f}) {
        player()->transform().set_euler_angles({0, yaw, 0});
        tick(2);
        const glm::vec3 tip = d_->PuntoMuni->transform().up();   // the picture's top, in the world
        const glm::vec3 view = -player()->transform().forward();
        EXPECT_GT(glm::dot(glm::normalize(glm::vec2(tip.x, tip.z)), glm::normalize(glm::vec2(view.x, view.z))), 0.99f)
            << "heading " << yaw;
        EXPECT_NEAR(tip.y, 0.0f, 1e-3f) << "the arrow lies flat for the camera above";
    }
}
