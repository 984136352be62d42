// A player whose soldier died watches a teammate, on several devices against a real shard: the
// Watch button only while someone still plays, the view following and cycling the living (and
// where they look), the fall-back when they go, the end screen when the match ends, the stored
// result untouched, and the fallen soldier's copy lying on the others' screens, out of the
// spiders' and the side check's look-ups whatever its name, then gone.
#include "juego_fixture.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "match/camara_mirar.h"
#include "platform/anim/clip_player.h"
#include "platform/net/stream_record.h"
#include "soldier/car_controler_single.h"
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

using soldier::CarControlerSingle;

// The copy of another player's soldier on dv whose creator is that player (the first found).
CarControlerSingle* copy_of(Device& dv, Device& of) {
    const int actor = of.d->sesion->actor_local();
    for (const auto& o : dv.d->sesion->cliente().objects())
        if (o.creator == actor && o.ownership == net::Ownership::Player)
            for (auto* c : dv.world->find_components<CarControlerSingle>())
                if (!c->propio && c->vista == o.view) return c;
    return nullptr;
}

// The body other players see lies on its back, its head near the ground.
bool lies(const CarControlerSingle& c) {
    const core::Object* body = c.cuerpo_visto.get();
    const core::Object* head = c.Cabeza.get();
    if (!body || !head) return false;
    const glm::vec3 up = body->transform().rotation() * glm::vec3(0, 1, 0);
    return std::abs(up.y) < 0.25f && head->transform().position().y < c.transform().position().y - 0.4f;
}

bool findable_as_soldier(Device& dv, const core::Object* o) {
    for (const char* n : {"Player", "Jugador1", "Jugador2", "Jugador3"})
        if (dv.find(n) == o) return true;
    return false;
}

// The scoreboard row on dv naming `who`, or -1.
int row_of(Device& dv, const std::string& who) {
    for (int k = 0; k < 3; ++k)
        if (auto* t = dv.d->mnombre_player[k] ? dv.d->mnombre_player[k]->get<ui::Text>() : nullptr)
            if (dv.d->marca_player[k]->active_self() && t->text.find(who) != std::string::npos) return k;
    return -1;
}

TEST_F(Watch, AFallenPlayersSoldierLiesOnEveryOtherDeviceOutOfTheSpidersWayThenGoes) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return copy_of(a, b) && a.find("Spider1") && a.d->vivos().size() == 1; }));
    ASSERT_TRUE(a.d->sesion->es_master());
    CarControlerSingle* bob = copy_of(a, b);
    core::Ref<core::Object> bob_obj(&bob->object());
    // Ana's spider chases Bob's copy as he dies.
    auto* spider = a.find("Spider1")->get<spiders::AiSpider1>();
    spider->jugador_seguir = bob_obj;
    run_for(0.1);
    ASSERT_EQ(spider->jugador_seguir.get(), bob_obj.get()) << "a standing soldier is chased";
    EXPECT_FALSE(lies(*bob));

    ASSERT_TRUE(dies(b));
    ASSERT_TRUE(run_until([&] { return bob->caido(); }, 5));
    EXPECT_FALSE(findable_as_soldier(a, bob_obj.get())) << "out of the spiders' and the side check's sight";
    EXPECT_FALSE(bob->Capsula->active_self()) << "shots and doors pass through the body";
    auto* clips = bob->cuerpo_visto->get<anim::ClipPlayer>();
    EXPECT_TRUE(clips && clips->is_playing("caer"));
    EXPECT_TRUE(a.d->vivos().empty());
    run_for(0.1);
    EXPECT_NE(spider->jugador_seguir.get(), bob_obj.get()) << "the chase ends with the fall";
    // Under a standing soldier's name again, the body stays out of the spiders' choice and of
    // the master's side check: they read its mark, not its name.
    const std::string fallen_name = bob_obj->name();
    bob_obj->set_name(fallen_name.substr(0, fallen_name.find(' ')));
    ASSERT_TRUE(findable_as_soldier(a, bob_obj.get())) << "the case needs the body under a soldier's name";
    // Two frames hold at least one fixed step, where the spider checks its chase.
    auto two_frames = [&] {
        for (int f = 0; f < 2; ++f)
            for (auto& dv : devices_) dv->world->tick(kFrame);
    };
    spider->jugador_seguir = bob_obj;
    two_frames();
    EXPECT_NE(spider->jugador_seguir.get(), bob_obj.get()) << "a chase of the renamed body ends at once";
    for (int k = 0; k < 20; ++k) {
        spider->tmp_objetivo = spider->t_cambiar + 1;
        two_frames();  // a few frames each: the body still lies there
        ASSERT_NE(spider->jugador_seguir.get(), bob_obj.get()) << "renamed, step " << k;
    }
    {
        // The body indoors and Ana outdoors: a soldier in play indoors would send half the
        // spiders in.
        auto reader = a.d->area_reader;
        auto mover = a.d->spider_mover;
        std::vector<int> wants;
        a.d->area_reader = [&](const core::Object& o) { return &o == bob_obj.get() ? 2 : 1; };
        a.d->spider_mover = [&](core::Object&, int want) { wants.push_back(want); };
        a.d->fuera_dentro();
        a.d->area_reader = reader;
        a.d->spider_mover = mover;
        ASSERT_FALSE(wants.empty());
        EXPECT_EQ(std::count(wants.begin(), wants.end(), 2), 0) << "the side check counted the body";
    }
    bob_obj->set_name(fallen_name);
    // Forced to choose again each step, the spider never takes the body.
    for (int k = 0; k < 30; ++k) {
        spider->tmp_objetivo = spider->t_cambiar + 1;
        run_for(kFrame);
        ASSERT_NE(spider->jugador_seguir.get(), bob_obj.get()) << "step " << k;
    }
    ASSERT_TRUE(run_until([&] { return lies(*bob); }, 3)) << "he falls over within a second";
    const glm::vec3 where = bob->transform().position();
    b.find("Player")->transform().set_position(where + glm::vec3(8, 0, 0));
    run_for(0.5);
    EXPECT_LT(glm::distance(bob->transform().position(), where), 0.01f) << "a body does not follow its records";

    // His row stays with his points, muted beside Ana's.
    const int bob_row = row_of(a, "Bob"), ana_row = row_of(a, "Ana");
    ASSERT_GE(bob_row, 0);
    ASSERT_GE(ana_row, 0);
    auto ink = [&](int k) { return a.d->mnombre_player[k]->get<ui::Text>()->color; };
    EXPECT_NE(ink(bob_row).r, ink(ana_row).r);

    // Cid comes later: the body is lying from the first frame he sees it.
    Device& c = device("Cid");
    ASSERT_TRUE(in_lobby(c));
    ASSERT_TRUE(join(c, 1, a.d->habitacion));
    CarControlerSingle* seen = nullptr;
    ASSERT_TRUE(run_until([&] { return (seen = copy_of(c, b)) != nullptr; }));
    EXPECT_TRUE(seen->caido());
    EXPECT_TRUE(lies(*seen)) << "a late joiner never sees him stand";
    core::Ref<core::Object> seen_obj(&seen->object());
    ASSERT_TRUE(playing(c));
    EXPECT_FALSE(findable_as_soldier(c, seen_obj.get()));
    const int cid_row = row_of(c, "Bob");
    ASSERT_GE(cid_row, 0);
    EXPECT_EQ(c.d->mnombre_player[cid_row]->get<ui::Text>()->color.r, ink(bob_row).r);
    EXPECT_EQ(c.d->vivos(), std::vector<int>{a.d->sesion->actor_local()});

    // A few seconds later the bodies are gone on both screens; Bob stays in the room.
    EXPECT_TRUE(run_until([&] { return !bob_obj->active_self() && !seen_obj->active_self(); },
                          CarControlerSingle::lie_time + 5));
    EXPECT_EQ(a.d->sesion->jugadores().size(), 3u);
}

glm::vec3 forward(const core::Object& cam) { return cam.transform().rotation() * glm::vec3(0, 0, 1); }

TEST_F(Watch, TheViewFollowsWhereTheWatchedTeammateLooksUpOrDownSmoothly) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return b.d->vivos().size() == 1; }));
    a.find("Player")->transform().set_position({-30, 1.5f, 150});
    ASSERT_TRUE(dies(b));
    ASSERT_TRUE(run_until([&] { return shown(b.d->boton_mirar); }));
    b.d->Mirar();
    ASSERT_TRUE(run_until([&] { return watching(b, a); }));
    const core::Object& cam = *b.d->camara_mirar;
    const float level_look = forward(cam).y, level_height = cam.transform().position().y;
    CarControlerSingle* ana = copy_of(b, a);
    ASSERT_NE(ana, nullptr);
    auto* own = a.find("Player")->get<CarControlerSingle>();

    struct Case {
        float pitch;
        float look_change;    // sign of the change in the view's upward look
        float height_change;  // sign of the change in the camera's height
    };
    for (Case k : {Case{30, 1, -1}, Case{-30, -1, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(k.pitch);
        own->rotation = k.pitch;
        glm::vec3 last = forward(cam);
        float biggest_turn = 0;
        auto turn = [&] {
            const glm::vec3 f = forward(cam);
            biggest_turn = std::max(biggest_turn, glm::degrees(std::acos(std::clamp(glm::dot(f, last), -1.0f, 1.0f))));
            last = f;
        };
        ASSERT_TRUE(run_until([&] {
            turn();
            return std::abs(ana->cabeceo() - k.pitch) < 0.1f && watching(b, a);
        })) << "her copy looks at " << ana->cabeceo();
        // Settled, as the camera closes on its spot by a share of the rest each frame.
        run_until([&] {
            turn();
            return glm::distance(cam.transform().position(), match::CamaraMirar::punto(ana->object())) < 0.01f;
        }, 3);
        const glm::vec3 eye = ana->cameraPivot->transform().rotation() * glm::vec3(0, 0, 1);
        EXPECT_NEAR(eye.y, std::sin(glm::radians(k.pitch)), 0.05f) << "her copy's eye looks as hers does";
        const float look = forward(cam).y - level_look, height = cam.transform().position().y - level_height;
        if (k.look_change != 0) {
            EXPECT_GT(look * k.look_change, 0.2f) << "the view looks with her";
            EXPECT_GT(height * k.height_change, 0.4f) << "from under or over her line of sight";
            EXPECT_LT(biggest_turn, 4.0f) << "turned over many frames, never in one jump";
        } else {
            EXPECT_NEAR(look, 0, 0.02f);
            EXPECT_NEAR(height, 0, 0.05f);
        }
    }

    // A record of a game that sent no pitch still plays back, looking level.
    own->rotation = 25;
    ASSERT_TRUE(run_until([&] { return std::abs(ana->truePitch - 25) < 0.5f; }));
    net::StreamWriter w;
    w.write(glm::vec3(-31, 1.5f, 150));
    w.write(glm::quat(1, 0, 0, 0));
    for (int f = 0; f < 4; ++f) w.write(0.0f);
    w.write(std::int32_t(0));
    w.write(std::int32_t(0));
    w.write(false);
    w.write(glm::vec3(0.0f));
    net::StreamReader r(w.bytes());
    ana->leer(r, ana->currentPacketTime + 0.1);
    EXPECT_EQ(ana->trueLoc, glm::vec3(-31, 1.5f, 150));
    EXPECT_EQ(ana->truePitch, 0.0f);
}

}  // namespace
