// The room's match on several devices against a real shard: spawn slots, the buffered history
// a late joiner replays, the end for everybody and no joining after it, the soldier stream and the master's spiders
// passing to a new master.
#include "juego_fixture.h"

#include "multiplayer/changemaster.h"
#include "multiplayer/puesto_salida.h"
#include "platform/net/net_client.h"
#include "soldier/car_controler_single.h"
#include "spiders/ai_spider1.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "world/puerta_red.h"

using namespace aranea;
using namespace aranea::testing_juego;

namespace {

// Height is ignored, so a soldier still settling on the ground matches and the y given in an
// expected point has no effect. tol applies to each axis alone: with 0.5, an offset of 0.5 in both
// x and z passes although the points are about 0.7 apart.
bool near_xz(glm::vec3 a, glm::vec3 b, float tol = 0.5f) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.z - b.z) <= tol;
}

// Gives null both while no object of that name is found and when the object lacks the component.
// Tests therefore poll it inside run_until and look the spider up again at each use.
spiders::AiSpider1* spider(Device& dv, int i) {
    core::Object* o = dv.find("Spider" + std::to_string(i));
    return o ? o->get<spiders::AiSpider1>() : nullptr;
}

// The name depends on whose device is asked: a soldier is "Player" on its owner's device and
// carries its template name, such as "Jugador1", on the others. Null means the copy has not
// arrived yet or has no controller.
soldier::CarControlerSingle* soldier_of(Device& dv, const std::string& name) {
    core::Object* o = dv.find(name);
    return o ? o->get<soldier::CarControlerSingle>() : nullptr;
}

// The chat signs lines with the stored nickname it reads when it opens.
void open_chat(Device& dv) {
    core::Preferences::current().set_string("NickName", dv.nick);
    dv.chat()->Ver_chat();
}

// Sends through the input field as a player would. The panel may be shut, but open_chat must have
// run once on this device, or the line has no nickname read for its signature.
void say(Device& dv, const std::string& line) {
    dv.chat()->mensaje->get<ui::InputField>()->set_text(line);
    dv.chat()->chatenvia();
}

// An honest claim is made where it is claimed: the own soldier stands a step from the thing
// first (out of the trophy's own trigger, which would end the match by itself).
void stand_by(Device& dv, const core::Object& thing) {
    dv.find("Player")->transform().set_position(thing.transform().position() + glm::vec3(2.5f, 1.0f, 0));
}

// Adds nothing to JuegoRoom; it gives these tests a suite name of their own.
class Match : public JuegoRoom {};

// Template and place are checked apart. The first player gets Jugador1 at the master's own point,
// the next two get Jugador2 and Jugador3 at columns 1 and 2. When the first leaves, the newcomer
// takes the freed Jugador1 but stands at column 3.
TEST_F(Match, SpawnSlotsFirstSecondThirdAndANewcomerAfterTheMasterLeft) {
    Device& a = device("Ana");
    ASSERT_TRUE(in_lobby(a));
    unlock_all();
    ASSERT_TRUE(plays(a, 4));
    // A copy of the name, because Eve joins by it after Ana's device has been removed.
    const std::string room = a.d->habitacion;
    EXPECT_EQ(a.d->plantilla_elegida(), "Jugador1");
    EXPECT_TRUE(near_xz(a.find("Player")->transform().position(), {239, 1.26f, 254}));
    EXPECT_FLOAT_EQ(a.find("Player")->transform().local_scale().x, 0.8f) << "zones 3 to 5 scale the soldier";
    // The sixth spider is the last one looked for, so the count below is taken once it exists.
    ASSERT_TRUE(run_until([&] { return spider(a, 6) != nullptr; }));
    int made = 0;
    // The comparison adds 1 for a room-owned object and 0 for one with any other ownership, so
    // player-owned objects do not disturb the count.
    for (const auto& o : a.d->sesion->cliente().objects()) made += o.ownership == net::Ownership::Room;
    EXPECT_EQ(made, 6) << "six spiders, made once as room objects";

    struct Step { const char* nick; const char* plantilla; int col; };
    std::vector<Device*> joined;
    for (Step s : {Step{"Bob", "Jugador2", 1}, Step{"Cid", "Jugador3", 2}}) {
        Device& dv = device(s.nick);
        ASSERT_TRUE(plays(dv, 4, room));
        EXPECT_EQ(dv.d->plantilla_elegida(), s.plantilla) << s.nick;
        EXPECT_TRUE(near_xz(dv.find("Player")->transform().position(), multiplayer::punto_salida(4, s.col))) << s.nick;
        EXPECT_EQ(dv.d->ind_cofre, a.d->ind_cofre) << "the master's trophy slot reaches " << s.nick;
        joined.push_back(&dv);
    }
    // The others see the first copies by their template names, with the flag digits cut.
    Device& b = *joined[0];
    Device& c = *joined[1];
    // Bob entered before Cid, so Jugador3 reaches him later than his own join; the list checks
    // below would be too early without this wait.
    ASSERT_TRUE(run_until([&] { return c.find("Jugador1") && c.find("Jugador2") && b.find("Jugador3"); }));
    ASSERT_EQ(b.d->jugadores.size(), 3u);
    // A device lists its own player first, whoever made the room. The key is the nickname plus the
    // flag in three digits: flag 1 gives "Bob001", flag 12 gives "Bob012".
    EXPECT_EQ(b.d->jugadores.entries()[0].first, "Bob001");

    // From here on the reference a must not be used; the test goes on with b, c and the copied
    // room name.
    remove(a);
    ASSERT_TRUE(run_until([&] { return b.d->jugadores.size() == 2u && c.d->jugadores.size() == 2u; }));
    EXPECT_FALSE(b.find("Jugador1")) << "the leaver's soldier leaves with it";
    // Either of the two may be chosen, so the test accepts both.
    EXPECT_TRUE(b.d->sesion->es_master() || c.d->sesion->es_master());
    Device& e = device("Eve");
    ASSERT_TRUE(plays(e, 4, room));
    EXPECT_EQ(e.d->plantilla_elegida(), "Jugador1");
    EXPECT_TRUE(near_xz(e.find("Player")->transform().position(), multiplayer::punto_salida(4, 3)))
        << "the last column, not the master's spawn point";
    EXPECT_TRUE(spider(e, 1) && spider(e, 6)) << "the spiders stayed with the room";
}

TEST_F(Match, LateJoinerReplaysScoresPadlocksSpidersAndChatAndTheGoalEndsItForAll) {
    Device& a = device("Ana", 7);
    ASSERT_TRUE(plays(a, 1));
    const std::string room = a.d->habitacion;
    ASSERT_TRUE(run_until([&] { return spider(a, 6) != nullptr; }));
    a.d->Puntuacion(50);
    a.d->Puntuacion(50);
    stand_by(a, *a.d->puerta2[0]);
    a.d->Candado2_rotopri();
    open_chat(a);
    a.chat()->Ver_chat();  // shut again; the name it read stays
    for (int i = 1; i <= 7; ++i) say(a, "line" + std::to_string(i));
    run_for(0.3);

    Device& b = device("Bob", 12);
    ASSERT_TRUE(plays(b, 1, room));
    ASSERT_TRUE(run_until([&] { return b.d->jugadores.points("Ana007") == 100; }));
    EXPECT_EQ(b.d->jugadores.entries()[0].first, "Bob012");
    auto* door = b.d->puerta2[0]->get<world::Puerta2>();
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->candadoRoto) << "the padlock broken before the join is broken here too";
    auto* chat = b.chat();
    ASSERT_EQ(chat->messagesPlayer.size(), 6u);
    EXPECT_EQ(chat->messagesPlayer.front(), "[Ana]-line2");
    EXPECT_EQ(chat->messagesPlayer.back(), "[Ana]-line7");
    EXPECT_TRUE(chat->swavisochat) << "the chat button blinks for the replayed lines";
    ASSERT_TRUE(run_until([&] {
        for (int i = 1; i <= 6; ++i)
            if (!spider(b, i) || spider(b, i)->tipo != spider(a, i)->tipo || spider(b, i)->e_donde != spider(a, i)->e_donde)
                return false;
        return true;
    })) << "every spider's last colour and side";
    // The scoreboard shows names without the flag digits and the flag read from them.
    EXPECT_EQ(b.d->mnombre_player[1]->get<ui::Text>()->text, "Ana");
    EXPECT_EQ(b.d->mpuntos_player[1]->get<ui::Text>()->text, "100");

    // Ana reaches the goal: won there, lost here, the trophy mark on her row everywhere.
    stand_by(a, *a.d->trofeo);
    ASSERT_TRUE(run_until([&] {
        core::Object* copy = b.find("Jugador1");
        return copy && glm::distance(copy->transform().position(), a.d->trofeo->transform().position()) < 4.0f;
    })) << "Bob sees Ana at the trophy";
    a.d->EndPartida();
    ASSERT_TRUE(run_until([&] { return a.d->ended() >= 1 && b.d->ended() >= 1; }));
    EXPECT_EQ(a.d->sw, 2);
    EXPECT_EQ(b.d->sw, 1);
    EXPECT_EQ(b.d->xnombre, "Ana007");
    EXPECT_TRUE(a.d->cofre[0]->active_self());
    EXPECT_FALSE(b.d->cofre[0]->active_self());
    EXPECT_TRUE(b.d->cofre[1]->active_self());
    EXPECT_EQ(b.d->rnombre_player[1]->get<ui::Text>()->text, "Ana");
    EXPECT_EQ(b.d->rpuntos_player[0]->get<ui::Text>()->text, "0");
    ASSERT_TRUE(run_until([&] { return b.d->interstitials_started() == 1; }));
    EXPECT_EQ(a.d->interstitials_started(), 0) << "the winner sees no interstitial";
    EXPECT_FALSE(a.d->bande[2]->active_self()) << "a room of two leaves row 3 empty";
    // The winner's result is the zone's best with one trophy; the record line shows it.
    ASSERT_NE(frame::EstadoJuego::estadoJuego, nullptr);
    EXPECT_EQ(frame::EstadoJuego::estadoJuego->cargarpuntos(1), 100);
    EXPECT_EQ(frame::EstadoJuego::estadoJuego->cantidadtrofeos, 1);
    EXPECT_EQ(a.d->Text_Record->get<ui::Text>()->text, "100");

    // The room's match is over: a newcomer finds no entry to join, while Ana is still in it.
    Device& c = device("Cid");
    ASSERT_TRUE(in_lobby(c));
    run_for(0.5);
    EXPECT_FALSE(join(c, 1, room)) << "an ended room is not offered";
    EXPECT_FALSE(c.d->en_partida);
    EXPECT_EQ(c.d->ended(), 0);
}

TEST_F(Match, TwoShotsInOneStreamIntervalReplayAsOne) {
    Device& a = device("Ana");
    ASSERT_TRUE(in_lobby(a));
    unlock_all();
    ASSERT_TRUE(plays(a, 2));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 2, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return soldier_of(b, "Jugador1") != nullptr; }));
    auto* own = soldier_of(a, "Player");
    auto* copy = soldier_of(b, "Jugador1");
    ASSERT_TRUE(own && copy);
    // One record a second; the two presses follow a record at once, far from the next one.
    a.d->sesion->cliente().set_send_rate(1);
    run_for(1.2);
    const std::size_t before = a.d->sesion->bytes_enviados();
    ASSERT_TRUE(run_until([&] { return a.d->sesion->bytes_enviados() != before; }));
    const int shots = own->shots();
    // A press fires at the next physics step, which a frame does not always hold.
    auto fire = [&](int count) {
        a.d->disparo();
        for (int f = 0; f < 6 && own->shots() < count; ++f) a.world->tick(kFrame);
    };
    fire(shots + 1);
    fire(shots + 2);
    EXPECT_EQ(own->shots(), shots + 2);
    ASSERT_TRUE(run_until([&] { return copy->replayed_shots() >= 1; }, 30));
    run_for(2.2);
    EXPECT_EQ(copy->replayed_shots(), 1);
    // The copy comes to stand where the owner's records put it (the soldier may still be moving,
    // so at the usual rate again: a record a second lags up to a second; a slow build lags more).
    a.d->sesion->cliente().set_send_rate(10);
    EXPECT_TRUE(run_until([&] { return near_xz(copy->transform().position(), own->transform().position(), 0.3f); }, 10));
}

// The master leaves the room for good, and the device that stays must go from following the
// spiders to steering them.
TEST_F(Match, ANewMasterTakesTheSpidersOn) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    // Once the sixth spider is there, the loops below read 1 to 6 without checking for null.
    ASSERT_TRUE(run_until([&] { return spider(b, 6) != nullptr; }));
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(spider(b, i)->es_propia()) << "the master steers at first";
    // The master's spiders move on Bob's device only through the stream.
    const glm::vec3 at = spider(b, 1)->transform().position();
    remove(a);
    ASSERT_TRUE(run_until([&] { return b.d->sesion->es_master(); }));
    // Holding the role and steering are awaited separately: the session can name Bob master before
    // the spider's swnavmesh is set.
    ASSERT_TRUE(run_until([&] { return spider(b, 1)->swnavmesh; }));
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(spider(b, i)->es_propia());
    // Steering here now: the spider walks toward Bob's soldier.
    const float d0 = glm::distance(spider(b, 1)->transform().position(), b.find("Player")->transform().position());
    run_for(3);
    const float d1 = glm::distance(spider(b, 1)->transform().position(), b.find("Player")->transform().position());
    // Two different claims: the spider has left the spot where the old master's stream had it, and
    // it has come nearer. The test does not move Bob's soldier, so the shrinking distance shows
    // the spider's walk.
    EXPECT_NE(spider(b, 1)->transform().position(), at);
    EXPECT_LT(d1, d0);
}

// Unlike the test before, Ana's device is not removed but only paused, so the role has to pass
// while she is still a member of the room.
TEST_F(Match, APausedMasterHandsTheRoleOverBeforeGoingQuiet) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    // Both have reported a ping by now; neither has six, so Bob counts as best.
    ASSERT_TRUE(run_until([&] {
        auto* cm = a.find("changemaster")->get<multiplayer::changemaster>();
        // One record for each of the two players; pausing earlier would leave Ana without a ping
        // of Bob's to choose by.
        return cm->_playerPings.size() == 2u;
    }, 30));  // reports go out every five seconds of real time
    a.world->set_application_paused(true);
    // Each device hears of the switch at its own poll.
    ASSERT_TRUE(run_until([&] { return b.d->sesion->es_master() && !a.d->sesion->es_master(); }));
    ASSERT_TRUE(run_until([&] { return spider(b, 1) && spider(b, 1)->swnavmesh; }));
}

TEST_F(Match, AnotherPlayersCopySwingsAFalseDoorOnThisDevice) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return b.find("Jugador1") != nullptr; }));
    core::Object* door_b = b.find("puerta_falsa_almacen");
    ASSERT_NE(door_b, nullptr);
    auto* f = door_b->get<world::PuertaFalsaOpen>();
    ASSERT_NE(f, nullptr);
    // Taken before Ana moves, so an earlier opening cannot satisfy the wait at the end.
    const int opened = f->opened_count();
    // Ana walks into the door's volume on her device; Bob's copy of her follows by the stream.
    core::Object* door_a = a.find("puerta_falsa_almacen");
    // One unit in front of the door along its forward axis; the soldier is then set one unit
    // higher.
    const glm::vec3 at = door_a->transform().position() + door_a->transform().forward() * 1.0f;
    a.find("Player")->transform().set_position(at + glm::vec3(0, 1.0f, 0));
    EXPECT_TRUE(run_until([&] { return f->opened_count() > opened; }));
}

// The side a soldier is on reads 1 outdoors and 2 indoors. It must change on the owner's device
// and on the copy, and the master's spiders must then divide between the two sides.
TEST_F(Match, ASoldierGoingIndoorsIsIndoorsOnEveryDevice) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return soldier_of(b, "Jugador1") != nullptr; }));
    EXPECT_EQ(soldier_of(b, "Jugador1")->El_donde(), 1);
    core::Object* tower = a.find("dentro_torre");
    ASSERT_NE(tower, nullptr);
    // The two offsets leave the soldier 0.1 below the position of the tower's indoor volume: -1.1
    // + 1.0.
    a.find("Player")->transform().set_position(tower->transform().position() - glm::vec3(0, 1.1f, 0) +
                                               glm::vec3(0, 1.0f, 0));
    ASSERT_TRUE(run_until([&] { return soldier_of(b, "Jugador1")->El_donde() == 2; }));
    EXPECT_EQ(a.d->soldier_side(), 2);
    // The master redistributes: with the only soldiers indoors and out, the hunt splits.
    ASSERT_TRUE(run_until([&] {
        int inside = 0;
        // A spider not found counts as 0. With one soldier on each side, the six spiders are
        // expected to split into three and three.
        for (int i = 1; i <= 6; ++i) inside += spider(a, i) && spider(a, i)->El_donde() == 2;
        return inside == 3;
    }, 20));
}

TEST_F(Match, APeerSpeaksForItselfOnly) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    // A client of its own, not a game, sends what no game would.
    test::Peer mal("Mal001");
    test::connect(mal, shard_.address());
    test::enter(mal, a.d->habitacion);
    const int scene = multiplayer::SesionRed::kVistaEscena;
    // The sender is Mal001 but the score names Ana001, so her points must stay at 0.
    ASSERT_TRUE(mal.client.call(scene, "RPC_puntos", net::Target::AllBuffered, {std::string("Ana001"), std::int32_t(9999)}));
    ASSERT_TRUE(mal.client.call(scene, "RPC_juegoterminado", net::Target::AllBuffered, {std::string("Ana001"), std::int32_t(2)}));
    // Reports a ping of 1 under Ana's actor number; the loop at the end looks for that value.
    ASSERT_TRUE(mal.client.call(scene, "RPC_ReceivePing", net::Target::All, {net::PlayerRef{a.d->sesion->actor_local()}, std::int32_t(1)}));
    // Speaks in the sender's own name and goes out last. Its 10 points are what the next wait
    // looks for; without it the zeros below could pass simply because nothing had arrived yet.
    ASSERT_TRUE(mal.client.call(scene, "RPC_puntos", net::Target::AllBuffered, {std::string("Mal001"), std::int32_t(10)}));
    // The extra peer is not one of the fixture's devices, so the test pumps it by hand on each
    // poll.
    ASSERT_TRUE(run_until([&] { mal.pump(); return a.d->jugadores.points("Mal001") == 10; }));
    EXPECT_EQ(a.d->jugadores.points("Ana001"), 0);
    EXPECT_EQ(a.d->sw, 0) << "nobody won";
    EXPECT_TRUE(a.d->xnombre.empty());
    auto* cm = a.find("changemaster")->get<multiplayer::changemaster>();
    for (const auto& r : cm->_playerPings)
        for (int p : r._pings) EXPECT_NE(p, 1) << "a ping in another's name";
}

TEST_F(Match, JoinAndLeaveNoticesInTheDeviceLanguageAndTheScoreboardFollows) {
    // The language counts at the moment a device is made: Ana keeps Spanish although the setting
    // goes back to English before Bob appears.
    core::Device::set_system_language("Spanish");
    Device& a = device("Ana");
    core::Device::set_system_language("English");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob", 12);
    ASSERT_TRUE(in_lobby(b));
    ASSERT_TRUE(join(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return a.d->tex_newplayer->active_self(); }));
    EXPECT_EQ(a.d->tex_newplayer->get<ui::Text>()->text, "Bob se ha unido al juego");
    EXPECT_EQ(a.d->mnombre_player[1]->get<ui::Text>()->text, "Bob");
    EXPECT_TRUE(a.d->marca_player[1]->active_self());
    // Also needed for the next part: the same text object carries the leave notice, so it must be
    // hidden first or the wait for that notice would end on the old one.
    ASSERT_TRUE(run_until([&] { return !a.d->tex_newplayer->active_self(); }, 6)) << "the notice goes after 3.5 s";
    remove(b);
    ASSERT_TRUE(run_until([&] { return a.d->tex_newplayer->active_self(); }));
    EXPECT_EQ(a.d->tex_newplayer->get<ui::Text>()->text, "Bob ha salido del juego");
    // The list is keyed by nickname and flag digits, while the notice shows the bare nickname.
    EXPECT_FALSE(a.d->jugadores.contains("Bob012"));
    EXPECT_FALSE(a.d->marca_player[1]->active_self()) << "the leaver's row is gone at once";
}

TEST_F(Match, WhatALeaverSentLeavesWithIt) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    const std::string room = a.d->habitacion;
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, room));
    // Shows that the trophy message does reach a joiner while its sender is present, which gives
    // the 0 expected for Cid its meaning.
    EXPECT_EQ(b.d->trophy_messages(), 1);
    for (Device* dv : {&a, &b}) {
        open_chat(*dv);
        say(*dv, "from " + dv->nick);
    }
    ASSERT_TRUE(run_until([&] { return b.chat()->messagesPlayer.size() == 2u; }));
    remove(a);
    ASSERT_TRUE(run_until([&] { return b.d->jugadores.size() == 1u; }));
    Device& c = device("Cid");
    ASSERT_TRUE(plays(c, 1, room));
    ASSERT_TRUE(run_until([&] { return !c.chat()->messagesPlayer.empty(); }));
    // Waits on after the first line has come, so that a replayed line of Ana's would have time to
    // appear and fail the exact comparison.
    run_for(0.5);
    EXPECT_EQ(c.chat()->messagesPlayer, std::vector<std::string>{"[Bob]-from Bob"}) << "the creator's line left with her";
    EXPECT_EQ(c.d->trophy_messages(), 0) << "no trophy slot from a creator who left";
    EXPECT_EQ(c.d->ind_cofre, 0);
}

}  // namespace
