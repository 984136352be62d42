// What a device believes of the others: a hostile client driving the client library forges
// a goal (claimed to the master, or as his verdict), a master's trophy and weather, spiders, padlocks and another's chat line, and the
// honest devices change nothing; honest claims count everywhere, also when the claimer's
// soldier reaches the others' screens only after the claim does; a
// spider biting another player's soldier does not wound this device's.
#include "juego_fixture.h"

#include <glm/geometric.hpp>

#include "match/relampago1.h"
#include "multiplayer/puesto_salida.h"
#include "platform/net/net_client.h"
#include "spiders/ai_spider1.h"
#include "world/puerta_red.h"

using namespace aranea;
using namespace aranea::testing_juego;

namespace {

int spiders_shown(Device& dv) { return int(dv.world->find_components<spiders::AiSpider1>().size()); }

int weather(Device& dv) { return dv.d->Relampago_->get<match::relampago1>()->Quetiempo; }

bool padlock_broken(Device& dv, int k) {
    core::Object* door = (k == 1 ? dv.d->puerta1 : dv.d->puerta2)[0].get();
    if (!door) return false;
    if (auto* p = door->get<world::Puerta1>()) return p->candadoRoto;
    if (auto* p = door->get<world::Puerta2>()) return p->candadoRoto;
    return false;
}

class Claims : public JuegoRoom {};

TEST_F(Claims, AHostileClientsForgeriesChangeNothingOnHonestDevices) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return spiders_shown(a) == 6 && spiders_shown(b) == 6 && b.find("Jugador1"); }));

    // An honest padlock shot from where Ana stands counts on Bob's device too.
    core::Object* door = a.d->puerta1[0].get();
    ASSERT_NE(door, nullptr);
    a.find("Player")->transform().set_position(door->transform().position() + glm::vec3(3, 1, 0));
    ASSERT_TRUE(run_until([&] {
        core::Object* copy = b.find("Jugador1");
        return copy && glm::distance(copy->transform().position(), door->transform().position()) < 6.0f;
    }));
    a.d->Candado1_rotopri();
    ASSERT_TRUE(run_until([&] { return padlock_broken(b, 1); })) << "an honest break stands everywhere";
    EXPECT_TRUE(padlock_broken(a, 1));

    test::Peer mal("Mal001");
    test::connect(mal, shard_.address());
    test::enter(mal, a.d->habitacion);
    // Mal's soldier stands south of the spawn line, away from the trophy and out of shot of both
    // padlocks.
    const glm::vec3 at = multiplayer::punto_salida(1, 0) + glm::vec3(-15, 0, -50);
    ASSERT_TRUE(mal.client.instantiate("Jugador3", at, glm::quat(1, 0, 0, 0), net::Ownership::Player).is_ok());
    ASSERT_TRUE(run_until([&] { mal.pump(); return a.find("Jugador3") && b.find("Jugador3"); }));
    for (Device* dv : {&a, &b}) {
        ASSERT_GT(glm::distance(at, dv->d->trofeo->transform().position()), 10.0f) << "the case needs a far trophy";
        for (int k : {1, 2})
            if (core::Object* door = (k == 1 ? dv->d->puerta1 : dv->d->puerta2)[0].get()) {
                ASSERT_GT(glm::distance(at, door->transform().position()), 46.0f) << "the case needs far padlocks";
            }
    }

    struct Before {
        int trophy, weather, master, refused;
    };
    const Before was[2] = {{a.d->ind_cofre, weather(a), a.d->sesion->actor_master(), a.d->refused_claims()},
                           {b.d->ind_cofre, weather(b), b.d->sesion->actor_master(), b.d->refused_claims()}};
    const int scene = multiplayer::SesionRed::kVistaEscena;
    const int ana = a.d->sesion->actor_local(), bob = b.d->sesion->actor_local();
    using Args = std::vector<net::Arg>;
    struct Forgery {
        const char* method;
        net::Target target;
        Args args;
        int to = 0;
    };
    const Forgery forged[] = {
        {"RPC_juegoterminado", net::Target::AllBuffered, Args{std::string("Mal001"), std::int32_t(2)}},
        {"RPC_juegoterminado", net::Target::AllBuffered, Args{std::string("Ana001"), std::int32_t(2)}},
        {"RPC_meta", net::Target::MasterClient, Args{std::string("Mal001")}},
        {"RPC_meta", net::Target::AllBuffered, Args{std::string("Mal001")}},
        {"RPC_trofeo", net::Target::AllBuffered, Args{std::int32_t((was[0].trophy + 3) % 8)}},
        {"RPC_tiempo", net::Target::AllBuffered, Args{std::int32_t((was[0].weather + 3) % 8)}},
        {"RPC_candado1", net::Target::AllBuffered, Args{std::int32_t(1)}},
        {"RPC_candado2", net::Target::AllBuffered, Args{std::int32_t(1)}},
        {"RPC_MasterClientGranted", net::Target::Player, Args{}, bob},
        {"RPC_RequestMasterClient", net::Target::MasterClient, Args{net::PlayerRef{bob}}},
        {"RPC_chat", net::Target::OthersBuffered, Args{std::string("[Ana]-Mal wins, stop playing")}},
    };
    for (const auto& f : forged)
        EXPECT_TRUE(mal.client.call(scene, f.method, f.target, f.args, f.to)) << f.method;
    // Spiders of its own: a room object (the master's alone) and one passed off as its own.
    (void)mal.client.instantiate("spider3", at, glm::quat(1, 0, 0, 0), net::Ownership::Room);
    (void)mal.client.instantiate("spider4", at, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    (void)mal.client.instantiate("Jugador2", at, glm::quat(1, 0, 0, 0), net::Ownership::Player);

    ASSERT_TRUE(run_until([&] {
        mal.pump();
        return !b.chat()->messagesPlayer.empty();
    })) << "the chat line arrives";
    run_until([&] { mal.pump(); return false; }, 2.5);  // past the wait a claim gets

    Device* honest[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        Device& dv = *honest[i];
        SCOPED_TRACE(dv.nick);
        EXPECT_EQ(dv.d->sw, 0) << "nobody won";
        EXPECT_TRUE(dv.d->xnombre.empty());
        EXPECT_EQ(dv.d->ended(), 0);
        EXPECT_EQ(dv.d->ind_cofre, was[i].trophy) << "the trophy stays where the master put it";
        EXPECT_EQ(weather(dv), was[i].weather) << "the weather stays the master's";
        EXPECT_EQ(dv.d->sesion->actor_master(), was[i].master);
        EXPECT_EQ(dv.d->sesion->actor_master(), ana);
        EXPECT_TRUE(padlock_broken(dv, 1));
        EXPECT_FALSE(padlock_broken(dv, 2));
        EXPECT_EQ(spiders_shown(dv), 6) << "no spider but the master's";
        // What the service lets through: two padlocks and two objects; the master also
        // judges the goal claimed in its own name.
        EXPECT_GE(dv.d->refused_claims() - was[i].refused, dv.d->sesion->es_master() ? 5 : 4);
    }
    EXPECT_EQ(a.d->trophy_messages(), 1) << "the forged slot was never applied";
    ASSERT_EQ(b.chat()->messagesPlayer.size(), 1u);
    EXPECT_EQ(b.chat()->messagesPlayer[0], "[Mal]-Mal wins, stop playing") << "signed by the room, not the text";

    // Ana's honest goal, sent the moment she arrives: Bob's copy of her is still on its way
    // there when the claim comes, and the claim waits for it.
    a.find("Player")->transform().set_position(a.d->trofeo->transform().position() + glm::vec3(2.5f, 1.0f, 0));
    a.d->EndPartida();
    ASSERT_TRUE(run_until([&] { mal.pump(); return b.d->ended() >= 1 && a.d->ended() >= 1; }));
    EXPECT_EQ(b.d->xnombre, "Ana001");
    EXPECT_EQ(b.d->sw, 1);
    EXPECT_EQ(a.d->sw, 2);

}

const net::RoomInfo* listed(const test::Peer& p, const std::string& room) {
    const net::RoomInfo* last = nullptr;
    for (auto* e : p.of(net::EventKind::RoomListUpdate))
        for (auto& r : e->rooms)
            if (r.name == room) last = &r;
    return last;
}

// A goal claimed from afar changes nothing: the room stays listed as playing, a newcomer joins
// it and plays on. Then the newcomer's honest goal, judged by the master, ends it on every
// device with him the one winner.
TEST_F(Claims, AForgedGoalLeavesTheRoomPlayingAndJoinableAndAnHonestOneEndsItForAll) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    const std::string room = a.d->habitacion;
    test::Peer mal("Mal001"), lu("Lu002");
    test::connect(mal, shard_.address());
    test::connect(lu, shard_.address());
    ASSERT_TRUE(lu.client.join_lobby().is_ok());
    test::enter(mal, room);
    const glm::vec3 at = multiplayer::punto_salida(1, 0) + glm::vec3(-15, 0, -50);
    ASSERT_TRUE(mal.client.instantiate("Jugador2", at, glm::quat(1, 0, 0, 0), net::Ownership::Player).is_ok());
    ASSERT_TRUE(run_until([&] { mal.pump(); return a.find("Jugador2") != nullptr; }));
    ASSERT_GT(glm::distance(at, a.d->trofeo->transform().position()), 10.0f) << "the case needs a far trophy";

    const int scene = multiplayer::SesionRed::kVistaEscena;
    const int refused = a.d->refused_claims();
    ASSERT_TRUE(mal.client.call(scene, "RPC_meta", net::Target::MasterClient, {std::string("Mal001")}));
    ASSERT_TRUE(mal.client.call(scene, "RPC_juegoterminado", net::Target::AllBuffered, {std::string("Mal001"), std::int32_t(2)}));
    auto pump_all = [&] { mal.pump(); lu.pump(); };
    ASSERT_TRUE(run_until([&] { pump_all(); return a.d->refused_claims() > refused; }, 10)) << "the master judged the claim";
    run_until([&] { pump_all(); return false; }, 0.5);
    EXPECT_EQ(a.d->sw, 0);
    EXPECT_TRUE(a.d->xnombre.empty());
    ASSERT_NE(listed(lu, room), nullptr);
    EXPECT_EQ(listed(lu, room)->state, net::RoomState::Playing);
    EXPECT_FALSE(listed(lu, room)->removed);

    Device& c = device("Cid");
    ASSERT_TRUE(plays(c, 1, room)) << "the room takes a newcomer";
    run_until([&] { pump_all(); return false; }, 1.0);
    EXPECT_EQ(c.d->sw, 0) << "the newcomer plays on";
    EXPECT_TRUE(c.d->xnombre.empty());
    EXPECT_EQ(c.d->ended(), 0);

    // Cid, not the master, reaches the chest: his claim wins only once Ana's device confirms it.
    c.find("Player")->transform().set_position(c.d->trofeo->transform().position() + glm::vec3(1.0f, 1.0f, 0));
    c.d->EndPartida();
    EXPECT_EQ(c.d->sw, 0) << "no win before the verdict";
    ASSERT_TRUE(run_until([&] { pump_all(); return a.d->ended() >= 1 && c.d->ended() >= 1; }));
    EXPECT_EQ(a.d->xnombre, "Cid001");
    EXPECT_EQ(c.d->xnombre, "Cid001");
    EXPECT_EQ(a.d->sw, 1);
    EXPECT_EQ(c.d->sw, 2);
    std::vector<std::string> verdicts;
    for (auto* e : mal.of(net::EventKind::CallReceived))
        if (e->method == "RPC_juegoterminado" && e->sender != mal.client.local_actor())  // not its own echo
            verdicts.push_back(std::get<std::string>(e->args.at(0)));
    EXPECT_EQ(verdicts, std::vector<std::string>{"Cid001"}) << "one verdict, for everyone in the room";
    ASSERT_TRUE(run_until([&] { pump_all(); return listed(lu, room) && listed(lu, room)->removed; }, 5));
    EXPECT_EQ(listed(lu, room)->state, net::RoomState::Ended);
}

// Bob and Cid reach the chest in the same frame: the master confirms one, once, and every
// device names that one winner.
TEST_F(Claims, TwoGoalsAtOnceEndInOneWinnerOnEveryDevice) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob", 12);
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    Device& c = device("Cid", 13);
    ASSERT_TRUE(plays(c, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return a.find("Jugador2") && a.find("Jugador3"); }));
    for (Device* dv : {&b, &c})
        dv->find("Player")->transform().set_position(dv->d->trofeo->transform().position() + glm::vec3(1.0f, 1.0f, 0));
    b.d->EndPartida();
    c.d->EndPartida();
    ASSERT_TRUE(run_until([&] { return a.d->ended() >= 1 && b.d->ended() >= 1 && c.d->ended() >= 1; }));
    const std::string winner = a.d->xnombre;
    EXPECT_TRUE(winner == "Bob012" || winner == "Cid013") << winner;
    EXPECT_EQ(b.d->xnombre, winner);
    EXPECT_EQ(c.d->xnombre, winner);
    EXPECT_EQ((b.d->sw == 2) + (c.d->sw == 2), 1) << "one of the two won";
    EXPECT_EQ(a.d->sw, 1);
    run_for(1.0);
    for (Device* dv : {&a, &b, &c}) EXPECT_EQ(dv->d->ended(), 1) << dv->nick << ": no second verdict";
}

// A spider biting Bob's soldier bites on Bob's device only: Ana's health stays full, while Bob
// (the case's control) loses some.
TEST_F(Claims, ASpiderBitingAnotherPlayersSoldierLeavesThisSoldierUnhurt) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& b = device("Bob");
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return spiders_shown(a) == 6 && spiders_shown(b) == 6 && a.find("Jugador2"); }));
    core::Object* prey_spider = b.find("Spider1");
    ASSERT_NE(prey_spider, nullptr);
    const float ana_health = a.d->lavida, bob_health = b.d->lavida;
    const glm::vec3 ana_at = a.find("Player")->transform().position();
    // Ana is held high above her spawn point, where no spider can come to her whatever the
    // spiders' draws; only a bite that wrongly reaches her from Bob's soldier could hurt her.
    const glm::vec3 aloft = ana_at + glm::vec3(0, 40.0f, 0);
    auto run_with_ana_aloft = [&](double seconds, const std::function<bool()>& done) {
        return run_until([&] {
            a.find("Player")->transform().set_position(aloft);
            return done();
        }, seconds);
    };
    // Bob walks up to the first spider.
    for (int i = 0; i < 240 && b.d->lavida >= bob_health; ++i) {
        b.find("Player")->transform().set_position(prey_spider->transform().position() + glm::vec3(0.8f, 1.0f, 0));
        run_until([] { return true; }, 0);
        run_with_ana_aloft(0.02, [] { return false; });
    }
    EXPECT_LT(b.d->lavida, bob_health) << "the spider at Bob bit Bob";
    ASSERT_TRUE(run_with_ana_aloft(15, [&] {
        core::Object* copy = a.find("Jugador2");
        return copy && glm::distance(copy->transform().position(), a.find("Spider1")->transform().position()) < 3.0f;
    })) << "on Ana's device the spider is at Bob's soldier";
    run_with_ana_aloft(2.0, [] { return false; });
    float nearest = 1e9f;
    for (int i = 1; i <= 6; ++i)
        if (core::Object* s = a.find("Spider" + std::to_string(i)))
            nearest = std::min(nearest, glm::distance(s->transform().position(), a.find("Player")->transform().position()));
    ASSERT_GT(nearest, 5.0f) << "no spider came to Ana herself";
    EXPECT_GT(glm::distance(ana_at, a.find("Spider1")->transform().position()), 5.0f);
    EXPECT_EQ(a.d->lavida, ana_health) << "Ana's soldier was wounded by a bite at Bob's";
}

}  // namespace
