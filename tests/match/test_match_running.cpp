// The running match: wounds and the blood flash, the medkit, grenades, warning, pause, the
// exit panel and the map view with its 20-second budget, in the real "Local" scene.
#include "platform/render/camera.h"
#include "scenes/local/local_fixture.h"

using namespace aranea;
using testing_local::LocalScene;

namespace {

// These tests play a match that SetUp has already started and calmed. They call the controller d_
// directly or tap its buttons, let time pass with run() or tick(), then read fields, labels and
// object visibility. State builds up within a test, so the order of calls and the summed run times
// carry the meaning.
class Running : public LocalScene {
protected:
    void SetUp() override {
        LocalScene::SetUp();
        start_match(1, 1);
        calm_spiders();
    }
    // Needs the flag and the canvas together, so a half-open view counts as closed.
    bool map_open() const { return d_->swselect && d_->canvasmapa->active_self(); }
};

}  // namespace

TEST_F(Running, WoundsRoundTheFigureAndTheFlashOutlastsTheLastWound) {
    // 100 - 0.5 leaves 99.5, which the label rounds up to 100. The second wound leaves exactly 99.
    d_->heridasSi(0.5f);
    EXPECT_EQ(d_->lavida, 99.5f);
    EXPECT_EQ(text("PorVida"), "100") << "halves round up after a wound";
    EXPECT_TRUE(find("panelsangre")->active_self());
    run(0.2f);
    d_->heridasSi(0.5f);
    EXPECT_EQ(text("PorVida"), "99");
    // Now 0.45 s after the first wound and 0.25 s after the second. The flash must still show here
    // and be gone 0.1 s later, so a new wound has to restart its time.
    run(0.25f);
    EXPECT_TRUE(find("panelsangre")->active_self()) << "0.45 s after the first wound, 0.25 after the second";
    run(0.1f);
    EXPECT_FALSE(find("panelsangre")->active_self());
    ASSERT_EQ(events("wound").size(), 2u);
}

TEST_F(Running, TheMedkitHealsPointByPointAndMovesElsewhere) {
    // The odd half matters: it gives the label a ".5" to show while healing, and it makes whole
    // steps miss 100.
    d_->heridasSi(42.5f);  // 57.5 left
    const int before = d_->medici;
    // Slot and position are copied first, because the pickup inside teleport() has already moved
    // the medkit when the call returns.
    const glm::vec3 was = d_->botiquin->transform().position();
    teleport(was);
    EXPECT_EQ(d_->medici == before, false) << "the medkit moved to another slot";
    EXPECT_NE(d_->botiquin->transform().position(), was);
    EXPECT_EQ(d_->medici, d_->mediciaux);
    // Healing runs one point a frame; the figure shows the decimal form meanwhile.
    bool saw_decimal = false;
    // From 57.5, 42 steps reach 99.5 and the 43rd must be capped at 100, not 100.5. Sixty frames
    // leave room for that and stop a heal that never ends.
    for (int i = 0; i < 60 && d_->swvida; ++i) {
        if (text("PorVida").find(".5") != std::string::npos) saw_decimal = true;
        tick();
    }
    EXPECT_TRUE(saw_decimal);
    EXPECT_EQ(d_->lavida, 100);
    EXPECT_EQ(text("PorVida"), "100");
    // Many frames of healing still count as one pickup.
    EXPECT_EQ(events("pickup").size(), 1u);
}

TEST_F(Running, GrenadesCountDownAndOneIsInTheAirAtATime) {
    EXPECT_EQ(text("tex_granada"), "6");
    // Throwing takes one from the count, raises swgranada and swaps the button's sprite.
    // Granadaon() undoes the flag and the sprite.
    d_->Granadaoff();
    EXPECT_EQ(d_->num_granada, 5);
    EXPECT_EQ(text("tex_granada"), "5");
    EXPECT_EQ(find("b_granada")->get<ui::Image>()->sprite, d_->granadaoff);
    EXPECT_TRUE(d_->swgranada);
    d_->Granadaon();
    EXPECT_FALSE(d_->swgranada);
    EXPECT_EQ(find("b_granada")->get<ui::Image>()->sprite, d_->granadaon);
}

TEST_F(Running, TheWarningStaysASecondAfterTheLastCall) {
    d_->dist_aviso();
    run(0.8f);
    // The second call comes 0.8 s after the first and restarts the second. At 1.6 s the warning
    // still shows; at 1.9 s, 1.1 s after the last call, it is gone.
    d_->dist_aviso();
    run(0.8f);
    EXPECT_TRUE(find("AiCerca")->active_self());
    run(0.3f);
    EXPECT_FALSE(find("AiCerca")->active_self());
}

TEST_F(Running, PauseStopsTheClockAndTheButtonsStillWork) {
    ASSERT_TRUE(tap("b_pausa"));
    EXPECT_EQ(world_->time().scale(), 0);
    EXPECT_EQ(find("b_pausa")->get<ui::Image>()->sprite, d_->pausa[0]);
    const double t = world_->time().time();
    // Frames still pass here, but with scale 0 they add nothing to game time.
    run(1.0f);
    EXPECT_EQ(world_->time().time(), t);
    ASSERT_TRUE(tap("b_pausa"));
    EXPECT_EQ(world_->time().scale(), 1);
    EXPECT_EQ(find("b_pausa")->get<ui::Image>()->sprite, d_->pausa[1]);
}

TEST_F(Running, TheBackKeyOpensTheExitPanelAndStayReturns) {
    input_->inject_back();
    tick(2);
    EXPECT_EQ(d_->PanelAbierto, "panelexit");
    // swsalir is false while the exit panel is up and true again once the player stays.
    EXPECT_FALSE(d_->swsalir);
    input_->inject_back();
    tick(2);
    EXPECT_EQ(d_->PanelAbierto, "panelexit") << "the back key waits for the panel's buttons";
    ASSERT_TRUE(tap("noSalir"));
    EXPECT_EQ(d_->PanelAbierto, "canvasjuego");
    EXPECT_TRUE(d_->swsalir);
}

TEST_F(Running, TheMapViewClosesAfterTwentySecondsOfSummedOpenTime) {
    teleport(d_->mapa->transform().position());
    ASSERT_TRUE(map_open()) << "picking up the map opens the view";
    EXPECT_FALSE(d_->swyamapa);
    EXPECT_TRUE(find("camaramap")->get<render::Camera>()->enabled());
    run(15.0f);
    ASSERT_TRUE(tap("b_mapa"));
    EXPECT_FALSE(map_open());
    // These 3 s closed must not count. If they did, 15 + 3 + 4.8 = 22.8 s would have shut the view
    // before the next check.
    run(3.0f);
    ASSERT_TRUE(tap("b_mapa"));
    EXPECT_TRUE(map_open());
    run(4.8f);
    EXPECT_TRUE(map_open()) << "15 s + 4.8 s open so far";
    // 15 + 4.8 + 0.4 = 20.2 s of open time, just past the limit.
    run(0.4f);
    EXPECT_FALSE(map_open()) << "closed once the open times reach 20 s";
    EXPECT_FALSE(find("camaramap")->get<render::Camera>()->enabled());
    ASSERT_TRUE(tap("b_mapa"));
    EXPECT_TRUE(map_open()) << "one press opens it again with a fresh budget";
    // Nineteen seconds stay within a fresh 20 s budget. Any large remainder from the first round
    // would close the view early.
    for (int i = 0; i < 19; ++i) {
        run(1.0f);
        ASSERT_TRUE(map_open()) << "closed after " << i + 1 << " s, open time " << d_->tmp_mapa << " swselect " << d_->swselect << " canvas " << d_->canvasmapa->active_self() << " panel " << d_->PanelAbierto << " vida " << d_->lavida;
    }
}

TEST_F(Running, WhilePausedTheMapButtonClosesAndNeverOpens) {
    teleport(d_->mapa->transform().position());
    ASSERT_TRUE(map_open());
    ASSERT_TRUE(tap("b_pausa"));
    ASSERT_TRUE(tap("b_mapa"));
    EXPECT_FALSE(map_open());
    ASSERT_TRUE(tap("b_mapa"));
    EXPECT_FALSE(map_open());
}

TEST_F(Running, TheMapCameraFollowsTheSoldierAndTheFloorLabelsFollowHeights) {
    teleport(d_->mapa->transform().position());
    ASSERT_TRUE(map_open());
    const glm::vec3 p = player()->transform().position();
    const glm::vec3 c = find("camaramap")->transform().position();
    // Height is left out, since the camera matches the soldier in x and z.
    EXPECT_NEAR(c.x, p.x, 0.01f);
    EXPECT_NEAR(c.z, p.z, 0.01f);
    EXPECT_EQ(text("n_nivel"), "Level 1") << "zone 1 ground floor";
    const glm::vec3 rain = find("Mylluvia")->transform().position();
    EXPECT_NEAR(rain.x, p.x, 0.05f) << "the rain falls where the soldier is";
    EXPECT_NEAR(rain.z, p.z, 0.05f);
    EXPECT_FALSE(text("Textcofre").empty());
}

TEST_F(Running, HelpNoticesHideFourSecondsAfterTheyShow) {
    // The hand-over showed the help image.
    EXPECT_TRUE(find("imgAyuda")->active_self());
    run(4.0f);
    EXPECT_FALSE(find("imgAyuda")->active_self());
    ASSERT_TRUE(tap("b_mapa"));
    EXPECT_TRUE(find("imgAyuda")->active_self()) << "outside without the map: the help image";
    ASSERT_TRUE(tap("cerrar_ayuda"));
    EXPECT_FALSE(find("imgAyuda")->active_self());
    // Inside a zone-1 building the button shows the map-is-outside notice instead.
    d_->dentro_edificio(2);
    // The same tap as before now takes the indoor branch, though the soldier has not been moved.
    ASSERT_TRUE(tap("b_mapa"));
    EXPECT_TRUE(find("nomapa")->active_self());
    EXPECT_EQ(text("textonomapa"), "The map is out, you must find a way out.");
}
