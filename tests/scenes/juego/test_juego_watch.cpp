// A player whose soldier died watches a teammate, on several devices against a real shard: the
// Watch button only while someone still plays, the view following and cycling the living, the
// fall-back when they go, the end screen when the match ends, and the stored result untouched.
#include "juego_fixture.h"

#include <glm/geometric.hpp>

#include "match/camara_mirar.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "spiders/ai_spider1.h"

using namespace aranea;
using namespace aranea::testing_juego;

namespace {

class Watch : public JuegoRoom {
protected:
    // Dead by a bite's worth of health gone, and sitting on the lost screen.
    ::testing::AssertionResult dies(Device& dv) {
        const int before = dv.d->ended();
        dv.d->lavida = 0;
        if (!run_until([&] { return dv.d->ended() > before && dv.d->PanelAbierto == "canvasfin"; }))
            return ::testing::AssertionFailure() << dv.nick << " never reached the lost screen";
        return ::testing::AssertionSuccess();
    }
    static bool shown(const core::Ref<core::Object>& o) { return o && o->active_in_hierarchy(); }
    static int actor(Device& dv) { return dv.d->sesion->actor_local(); }
    // The watch camera sits behind the copy that stands for `of` on dv and looks at its head.
    static bool watching(Device& dv, Device& of) {
        core::Object* cam = dv.d->camara_mirar.get();
        core::Object* copy = nullptr;
        for (const char* n : {"Jugador1", "Jugador2", "Jugador3"})
            if (core::Object* o = dv.find(n))
                if (glm::distance(o->transform().position(), of.find("Player")->transform().position()) < 1.0f) copy = o;
        if (!cam || !copy || !cam->active_in_hierarchy()) return false;
        const glm::vec3 eye = cam->transform().position();
        const glm::vec3 to_head = glm::normalize(match::CamaraMirar::mira(*copy) - eye);
        const glm::vec3 forward = cam->transform().rotation() * glm::vec3(0, 0, 1);
        return glm::distance(eye, match::CamaraMirar::punto(*copy)) < 0.6f && glm::dot(forward, to_head) > 0.99f;
    }
    void click(const core::Ref<core::Object>& o) {
        ASSERT_TRUE(o && o->get<ui::Button>());
        o->get<ui::Button>()->invoke();
    }
    void three_playing() {
        a_ = &device("Ana");
        ASSERT_TRUE(plays(*a_, 1));
        b_ = &device("Bob");
        ASSERT_TRUE(plays(*b_, 1, a_->d->habitacion));
        c_ = &device("Cid");
        ASSERT_TRUE(plays(*c_, 1, a_->d->habitacion));
        ASSERT_TRUE(run_until([&] { return b_->d->vivos().size() == 2 && a_->d->vivos().size() == 2; }));
        // Apart, so each copy is told from the others by where it stands.
        a_->find("Player")->transform().set_position({-30, 1.5f, 150});
        c_->find("Player")->transform().set_position({-45, 1.5f, 160});
    }
    Device *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(Watch, FollowsALivingTeammateCyclesAndFallsBackWhenNobodyIsLeft) {
    three_playing();
    if (HasFatalFailure()) return;
    Device &a = *a_, &b = *b_, &c = *c_;
    EXPECT_FALSE(a.d->puede_mirar()) << "a player still in the match has nothing to watch";
    ASSERT_TRUE(dies(b));
    ASSERT_TRUE(run_until([&] { return shown(b.d->boton_mirar); })) << "Watch beside Continue";
    EXPECT_TRUE(shown(b.d->panels["canvasfin"]));

    click(b.d->boton_mirar);
    EXPECT_TRUE(b.d->mirando());
    EXPECT_EQ(b.d->PanelAbierto, "PanelMirar");
    EXPECT_FALSE(shown(b.d->panels["canvasfin"])) << "the lost panel hides";
    EXPECT_EQ(b.d->mirado(), actor(a)) << "the first teammate in room order";
    auto* main = render::Camera::main(*b.world);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(&main->object(), b.d->camara_mirar.get()) << "the watch camera draws the view";
    ASSERT_TRUE(run_until([&] { return watching(b, a); })) << "the view settles behind Ana's copy";

    // Ana walks on: the view follows her copy there, closing in rather than jumping.
    a.find("Player")->transform().set_position({-20, 1.5f, 140});
    ASSERT_TRUE(run_until([&] { return !watching(b, a); }, 2));
    ASSERT_TRUE(run_until([&] {
        core::Object* copy = b.find("Jugador1");
        return copy && glm::distance(copy->transform().position(), glm::vec3(-20, 1.5f, 140)) < 1.0f;
    }));
    const glm::vec3 lagging = b.d->camara_mirar->transform().position();
    EXPECT_GT(glm::distance(lagging, match::CamaraMirar::punto(*b.find("Jugador1"))), 0.5f)
        << "the camera follows smoothly";
    ASSERT_TRUE(run_until([&] { return watching(b, a); })) << "and settles behind her again";
    EXPECT_TRUE(shown(b.d->boton_siguiente)) << "two to watch, so Next shows";
    EXPECT_NE(b.d->texto_mirar->get<ui::Text>()->text.find("Ana"), std::string::npos);

    // Next, then a tap on the view itself: Cid, then Ana again.
    click(b.d->boton_siguiente);
    EXPECT_EQ(b.d->mirado(), actor(c));
    ASSERT_TRUE(run_until([&] { return watching(b, c); }));
    click(b.d->panels["PanelMirar"]);
    EXPECT_EQ(b.d->mirado(), actor(a));
    click(b.d->boton_siguiente);
    EXPECT_EQ(b.d->mirado(), actor(c));

    // Cid dies while watched: the view moves to the one still playing.
    ASSERT_TRUE(dies(c));
    ASSERT_TRUE(run_until([&] { return b.d->mirado() == actor(a); }));
    EXPECT_TRUE(b.d->mirando());
    ASSERT_TRUE(run_until([&] { return watching(b, a); }));
    EXPECT_FALSE(shown(b.d->boton_siguiente)) << "one left: nothing to cycle";
    ASSERT_TRUE(run_until([&] { return shown(c.d->boton_mirar); })) << "Cid may watch Ana too";

    // Ana leaves: nobody to watch, back to the lost screen.
    remove(a);
    ASSERT_TRUE(run_until([&] { return !b.d->mirando(); }));
    EXPECT_EQ(b.d->PanelAbierto, "canvasfin");
    EXPECT_TRUE(shown(b.d->panels["canvasfin"]));
    EXPECT_FALSE(b.d->camara_mirar->active_self());
    EXPECT_TRUE(b.d->player->active_self()) << "the own soldier is back as the lost screen left it";
    run_for(0.2);
    EXPECT_FALSE(shown(b.d->boton_mirar)) << "no Watch with nobody playing";
    EXPECT_FALSE(shown(c.d->boton_mirar));
    b.d->Mirar();
    EXPECT_FALSE(b.d->mirando());
}

TEST_F(Watch, BackKeyAndDoubleTapsThenTheGoalBringsTheEndScreenWithTheResultAsStored) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return b.d->vivos().size() == 1; }));
    b.d->Puntuacion(50);
    ASSERT_TRUE(dies(b));
    auto* records = frame::EstadoJuego::estadoJuego;
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->cargarpuntos(1), 50);
    EXPECT_EQ(records->cantidadtrofeos, 0);

    // Watch tapped twice opens one view; the back key closes it before anything else.
    ASSERT_TRUE(run_until([&] { return shown(b.d->boton_mirar); }));
    b.d->Mirar();
    b.d->Mirar();
    EXPECT_TRUE(b.d->mirando());
    EXPECT_EQ(b.d->PanelAbierto, "PanelMirar");
    b.world->system<input::InputSystem>()->inject_back();
    run_for(0.2);
    EXPECT_FALSE(b.d->mirando());
    EXPECT_EQ(b.d->PanelAbierto, "canvasfin") << "the back key went to the watch view, not the menu";
    EXPECT_TRUE(b.d->sesion->en_sala());
    b.d->Mirar();
    ASSERT_TRUE(b.d->mirando());
    // The app paused and back: the view goes on where it was.
    b.world->set_application_paused(true);
    run_for(0.3);
    b.world->set_application_paused(false);
    EXPECT_TRUE(b.d->mirando());
    EXPECT_TRUE(run_until([&] { return watching(b, a); }));

    // Ana reaches the goal while Bob watches her: his end screen comes as it would have.
    a.find("Player")->transform().set_position(a.d->trofeo->transform().position() + glm::vec3(2.5f, 1.0f, 0));
    ASSERT_TRUE(run_until([&] {
        core::Object* copy = b.find("Jugador1");
        return copy && glm::distance(copy->transform().position(), a.d->trofeo->transform().position()) < 4.0f;
    }));
    a.d->EndPartida();
    ASSERT_TRUE(run_until([&] { return b.d->ended() >= 2 && a.d->ended() >= 1; }));
    EXPECT_FALSE(b.d->mirando());
    EXPECT_EQ(b.d->PanelAbierto, "canvasfin");
    EXPECT_FALSE(b.d->camara_mirar->active_self());
    EXPECT_EQ(b.d->sw, 1);
    EXPECT_EQ(b.d->xnombre, "Ana001");
    EXPECT_TRUE(shown(b.d->cofre[1])) << "the trophy on the winner's row";
    EXPECT_EQ(b.d->rpuntos_player[0]->get<ui::Text>()->text, "50");
    run_for(0.2);
    EXPECT_FALSE(shown(b.d->boton_mirar)) << "the match is over: nothing to watch";
    // Bob's 50 stays the zone best, stored without a trophy; the one trophy is Ana's.
    EXPECT_EQ(records->cargarpuntos(1), 50);
    EXPECT_EQ(records->cantidadtrofeos, 1);
}

TEST_F(Watch, ADeadMasterHandsTheSpidersToTheLivingAndSeesThemMove) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return b.find("Spider1") && a.d->vivos().size() == 1; }));
    ASSERT_TRUE(a.d->sesion->es_master());
    ASSERT_TRUE(dies(a));
    ASSERT_TRUE(run_until([&] { return b.d->sesion->es_master(); })) << "the role left the dead master";
    ASSERT_TRUE(run_until([&] { return b.find("Spider1")->get<spiders::AiSpider1>()->swnavmesh; }));
    run_for(1.0);
    EXPECT_FALSE(a.d->sesion->es_master()) << "and does not come back";

    // Watching, Ana sees the spiders go on as Bob's device moves them.
    a.d->Mirar();
    ASSERT_TRUE(a.d->mirando());
    const glm::vec3 was = a.find("Spider1")->transform().position();
    EXPECT_TRUE(run_until([&] { return glm::distance(a.find("Spider1")->transform().position(), was) > 0.5f; }));

    // Bob dies too: nobody plays on, so Ana is back on her lost screen without Watch.
    ASSERT_TRUE(dies(b));
    ASSERT_TRUE(run_until([&] { return !a.d->mirando(); }));
    EXPECT_EQ(a.d->PanelAbierto, "canvasfin");
    run_for(0.2);
    EXPECT_FALSE(shown(a.d->boton_mirar));
    EXPECT_FALSE(shown(b.d->boton_mirar));
}

TEST_F(Watch, AloneInTheRoomThereIsNoWatch) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    ASSERT_TRUE(dies(a));
    run_for(0.3);
    EXPECT_FALSE(shown(a.d->boton_mirar));
    a.d->Mirar();
    EXPECT_FALSE(a.d->mirando());
    EXPECT_EQ(a.d->PanelAbierto, "canvasfin");
}

}  // namespace
