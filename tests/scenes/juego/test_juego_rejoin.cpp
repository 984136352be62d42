// A player whose link went away during a match, against a real shard: what the retries end in
// when the seat cannot be had back, and the pings beside the scoreboard rows.
#include "juego_fixture.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <map>
#include <regex>

#include "multiplayer/archivo_asiento.h"
#include "multiplayer/changemaster.h"
#include "platform/ui/text.h"
#include "world/pickups.h"

using namespace aranea;
using namespace aranea::testing_juego;

namespace {

// A loopback address nothing answers on: a port taken from the system and let go again.
std::string dead_address() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ::close(fd);
    return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

// A loopback relay in front of the shard that can be cut: while cut, nothing passes either
// way, as on a dropped link. Each client address gets its own way up to the shard.
class Relay {
public:
    explicit Relay(const std::string& shard) {
        shard_.sin_family = AF_INET;
        shard_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        shard_.sin_port = htons(std::uint16_t(std::stoi(shard.substr(shard.rfind(':') + 1))));
        down_ = bound_socket();
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(down_, reinterpret_cast<sockaddr*>(&a), &len);
        address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        thread_ = std::thread([this] { run(); });
    }
    ~Relay() {
        stop_ = true;
        thread_.join();
        for (auto& [key, up] : ups_) ::close(up.fd);
        ::close(down_);
    }
    const std::string& address() const { return address_; }
    void cut(bool on) { cut_ = on; }

private:
    struct Up {
        int fd;
        sockaddr_in client;
    };
    static int bound_socket() {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }
    void run() {
        char buf[65536];
        while (!stop_) {
            std::vector<pollfd> fds{{down_, POLLIN, 0}};
            for (auto& [key, up] : ups_) fds.push_back({up.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = ::recvfrom(down_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                const std::uint64_t key = (std::uint64_t(from.sin_addr.s_addr) << 16) | from.sin_port;
                if (!ups_.count(key)) ups_[key] = {bound_socket(), from};
                if (n > 0 && !cut_)
                    ::sendto(ups_[key].fd, buf, size_t(n), 0, reinterpret_cast<const sockaddr*>(&shard_), sizeof shard_);
            }
            std::size_t i = 1;
            for (auto& [key, up] : ups_) {
                if (i >= fds.size()) break;
                if (fds[i++].revents & POLLIN) {
                    ssize_t n = ::recv(up.fd, buf, sizeof buf, 0);
                    if (n > 0 && !cut_)
                        ::sendto(down_, buf, size_t(n), 0, reinterpret_cast<const sockaddr*>(&up.client), sizeof up.client);
                }
            }
        }
    }
    sockaddr_in shard_{};
    int down_ = -1;
    std::string address_;
    std::map<std::uint64_t, Up> ups_;  // the relay thread's only
    std::atomic<bool> cut_{false}, stop_{false};
    std::thread thread_;
};

std::string text_of(const core::Ref<core::Object>& o) {
    auto* t = o ? o->get<ui::Text>() : nullptr;
    return t ? t->text : std::string("<no text>");
}

class Rejoin : public JuegoRoom {
protected:
    // Ana's room with Bob in it, both placed; Bob gives up after two tries.
    void two_playing() {
        a_ = &device("Ana");
        ASSERT_TRUE(plays(*a_, 1));
        b_ = &device("Bob", 12);
        ASSERT_TRUE(plays(*b_, 1, a_->d->habitacion));
        b_->d->intentos_volver = 2;
    }
    // Ana plays straight on the shard; Bob joins her room through a relay that can be cut.
    void two_playing_through_relay() {
        relay_ = std::make_unique<Relay>(shard_.address());
        a_ = &device("Ana");
        ASSERT_TRUE(plays(*a_, 1));
        core::Config::current().set("rooms_url", relay_->address());
        b_ = &device("Bob", 12);
        ASSERT_TRUE(plays(*b_, 1, a_->d->habitacion));
        ASSERT_TRUE(run_until([&] { return a_->d->jugadores.size() == 2; }));
    }
    void TearDown() override {
        JuegoRoom::TearDown();  // the devices go before the relay they talk through
        relay_.reset();
    }
    // Ticks only dv (the other device's frames stand still) until done or `seconds` pass.
    bool run_only(Device& dv, const std::function<bool()>& done, double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            dv.world->tick(kFrame);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    Device* a_ = nullptr;
    Device* b_ = nullptr;
    std::unique_ptr<Relay> relay_;
};

enum class Loss { SeatGone, RoomEnded, ShardGone };

struct Outcome {
    const char* name;
    Loss loss;
    const char* panel;  // where Bob ends up
    int ended;          // end screens Bob saw
};

TEST_F(Rejoin, RetriesThatCannotGetTheSeatBackEndOnTheRightScreen) {
    const Outcome cases[] = {
        {"seat no longer held", Loss::SeatGone, "PanelVolver", 0},
        {"room ended meanwhile", Loss::RoomEnded, "canvasfin", 1},
        {"shard gone", Loss::ShardGone, "PanelVolver", 0},
    };
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.name);
        devices_.clear();
        core::Config::current().set("rooms_url", shard_.address());
        two_playing();
        if (HasFatalFailure()) return;
        Device& b = *b_;
        if (c.loss == Loss::ShardGone) core::Config::current().set("rooms_url", dead_address());
        // A goodbye frees the seat at once, so the shard has nothing held for Bob's token.
        b.d->sesion->desconectar();
        ASSERT_TRUE(run_only(b, [&] { return b.d->volviendo() && !b.d->sesion->conectado(); }, 15));
        EXPECT_EQ(text_of(b.d->Texto), "Reconnecting...");
        if (c.loss == Loss::RoomEnded) {
            a_->d->EndPartida();
            ASSERT_TRUE(run_only(*a_, [&] { return a_->d->ended() == 1; }, 15));  // a busy machine answers late
        }
        ASSERT_TRUE(run_until([&] { return b.d->PanelAbierto == c.panel && !b.d->volviendo(); }, 20))
            << "Bob is on " << b.d->PanelAbierto;
        EXPECT_EQ(b.d->ended(), c.ended);
        if (c.loss == Loss::RoomEnded) {
            EXPECT_EQ(b.d->sw, 1) << "another player's goal is a loss here";
            EXPECT_EQ(b.d->xnombre, a_->d->NicknameJugar) << "the end names the room's winner";
            continue;
        }
        // Rejoin starts the tries over, behind the connecting panel, and ends where they end.
        b.d->Reintentar();
        EXPECT_TRUE(b.d->volviendo());
        EXPECT_EQ(b.d->PanelAbierto, "PanelConectar");
        EXPECT_EQ(text_of(b.d->Texto), "Reconnecting...");
        EXPECT_TRUE(run_until([&] { return b.d->PanelAbierto == "PanelVolver" && !b.d->volviendo(); }, 20));
    }
}

TEST_F(Rejoin, ASeatStillHeldIsRetakenAndTheMatchGoesOn) {
    two_playing_through_relay();
    if (HasFatalFailure()) return;
    Device& b = *b_;
    Relay& relay = *relay_;
    // Silent past the shard's limit: Ana's room lets Bob go and holds his seat; his goodbye
    // is lost on the cut link, so the seat stays held.
    relay.cut(true);
    ASSERT_TRUE(run_until([&] { return a_->d->sesion->jugadores().size() == 1; }, 10));
    b.d->sesion->desconectar();
    ASSERT_TRUE(run_until([&] { return b.d->volviendo(); }, 5));
    relay.cut(false);
    ASSERT_TRUE(run_until([&] { return !b.d->volviendo() && b.d->sesion->en_sala(); }, 20)) << "Bob is on " << b.d->PanelAbierto;
    EXPECT_EQ(b.d->PanelAbierto, "canvasjuego");
    EXPECT_TRUE(b.d->sesion->reanudada());
    EXPECT_EQ(b.d->ended(), 0);
    EXPECT_TRUE(run_until([&] { return a_->d->sesion->jugadores().size() == 2; }, 5)) << "Ana sees Bob back";
}

// A goal reached while cut off from the room is a win no one else would hear of: it waits for
// the seat, and counts then only if the soldier still stands at the chest.
TEST_F(Rejoin, AGoalReachedWhileCutOffWaitsForTheSeat) {
    for (bool stays : {true, false}) {
        SCOPED_TRACE(stays ? "stays at the chest" : "walks off the chest");
        Relay relay(shard_.address());
        core::Config::current().set("rooms_url", shard_.address());
        Device& a = device("Ana");
        ASSERT_TRUE(plays(a, 1));
        core::Config::current().set("rooms_url", relay.address());
        Device& b = device("Bob", 12);
        ASSERT_TRUE(plays(b, 1, a.d->habitacion));
        ASSERT_TRUE(run_until([&] { return a.d->jugadores.size() == 2; }));
        relay.cut(true);
        b.d->sesion->desconectar();
        ASSERT_TRUE(run_until([&] { return b.d->volviendo(); }, 5));
        const glm::vec3 chest = b.d->trofeo->transform().position();
        core::Object* soldier = b.find("Player");
        soldier->transform().set_position(chest + glm::vec3(0, 1.0f, 0));
        run_for(1.0);
        EXPECT_EQ(b.d->sw, 0) << "no win on a device cut off from its room";
        EXPECT_EQ(b.d->ended(), 0);
        if (!stays) soldier->transform().set_position(chest + glm::vec3(12, 1.0f, 0));
        relay.cut(false);
        ASSERT_TRUE(run_until([&] {
            if (stays) soldier->transform().set_position(chest + glm::vec3(0, 1.0f, 0));
            return !b.d->volviendo() && b.d->sesion->en_sala();
        }, 20));
        if (stays) {
            ASSERT_TRUE(run_until([&] { return a.d->ended() >= 1 && b.d->ended() >= 1; }, 10)) << "the held goal ends it";
            EXPECT_EQ(b.d->sw, 2);
            EXPECT_EQ(a.d->xnombre, "Bob012") << "one winner for both";
        } else {
            run_for(1.5);
            EXPECT_EQ(a.d->ended(), 0);
            EXPECT_EQ(b.d->ended(), 0);
            auto* chest_trigger = b.d->trofeo->get<world::FinJuego1>();
            ASSERT_NE(chest_trigger, nullptr);
            EXPECT_FALSE(chest_trigger->sw) << "the chest is there to be reached again";
        }
        devices_.clear();
    }
}

// The master's link dies just as Cid claims the goal: the claim is lost with it, the shard names
// Bob master, Cid asks him again, and Bob's verdict names Cid on both devices left.
TEST_F(Rejoin, AClaimWhoseMasterIsCutOffIsJudgedByTheNextMaster) {
    Relay relay(shard_.address());
    core::Config::current().set("rooms_url", relay.address());
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    core::Config::current().set("rooms_url", shard_.address());
    Device& b = device("Bob", 12);
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    Device& c = device("Cid", 13);
    ASSERT_TRUE(plays(c, 1, a.d->habitacion));
    ASSERT_TRUE(run_until([&] { return a.d->jugadores.size() == 3 && b.find("Jugador3") && a.find("Jugador3"); }));
    ASSERT_TRUE(a.d->sesion->es_master());

    relay.cut(true);
    c.find("Player")->transform().set_position(c.d->trofeo->transform().position() + glm::vec3(1.0f, 1.0f, 0));
    c.d->EndPartida();
    ASSERT_TRUE(run_until([&] {
        c.find("Player")->transform().set_position(c.d->trofeo->transform().position() + glm::vec3(1.0f, 1.0f, 0));
        return b.d->ended() >= 1 && c.d->ended() >= 1;
    }, 15)) << "the next master judged the claim";
    EXPECT_TRUE(b.d->sesion->es_master());
    EXPECT_EQ(b.d->xnombre, "Cid013");
    EXPECT_EQ(c.d->xnombre, "Cid013");
    EXPECT_EQ(b.d->sw, 1);
    EXPECT_EQ(c.d->sw, 2);
    EXPECT_EQ(a.d->ended(), 0) << "the cut-off master heard the claim never, and judged nothing";
}

// Ana, the master, goes silent: the shard names Bob master while her device still believes
// itself the judge, and she reaches the chest then. Her verdict is refused by the room, her
// device shows no end and plays on, and the end both devices show is the room's: her claim
// judged by Bob while she stays at the chest, or Bob's own goal once she walked off.
TEST_F(Rejoin, AVerdictFromAMasterWhoLostTheRoleIsRefusedAndHisDevicePlaysOn) {
    for (bool stays : {true, false}) {
        SCOPED_TRACE(stays ? "stays at the chest" : "walks off the chest");
        Relay relay(shard_.address());
        core::Config::current().set("rooms_url", relay.address());
        Device& a = device("Ana");
        ASSERT_TRUE(plays(a, 1));
        core::Config::current().set("rooms_url", shard_.address());
        Device& b = device("Bob", 12);
        ASSERT_TRUE(plays(b, 1, a.d->habitacion));
        ASSERT_TRUE(run_until([&] { return a.d->jugadores.size() == 2 && b.find("Jugador1") && a.find("Jugador2"); }));
        ASSERT_TRUE(a.d->sesion->es_master());

        relay.cut(true);
        ASSERT_TRUE(run_until([&] { return b.d->sesion->es_master(); }, 10)) << "the shard let the silent master go";
        ASSERT_TRUE(a.d->sesion->es_master()) << "the case needs Ana's device unaware of it";
        const glm::vec3 chest = a.d->trofeo->transform().position();
        core::Object* ana = a.find("Player");
        ana->transform().set_position(chest + glm::vec3(1.0f, 1.0f, 0));
        a.d->EndPartida();
        EXPECT_EQ(a.d->sw, 0) << "no end shown before the room accepted the verdict";
        if (!stays) ana->transform().set_position(chest + glm::vec3(12, 1.0f, 0));
        relay.cut(false);
        const glm::vec3 held = ana->transform().position();
        ASSERT_TRUE(run_until([&] {
            ana->transform().set_position(held);
            return a.d->refused_verdicts() >= 1;
        }, 10)) << "the room refused the stale master's verdict";
        EXPECT_EQ(a.d->sw, 0) << "her device plays on";
        EXPECT_EQ(a.d->ended(), 0);
        EXPECT_TRUE(a.d->xnombre.empty());
        EXPECT_EQ(b.d->ended(), 0);

        if (!stays) {
            run_for(1.0);
            EXPECT_EQ(a.d->ended(), 0) << "walked off, her goal is not asked again";
            b.find("Player")->transform().set_position(b.d->trofeo->transform().position() + glm::vec3(1.0f, 1.0f, 0));
            b.d->EndPartida();
        }
        ASSERT_TRUE(run_until([&] {
            if (stays) ana->transform().set_position(held);
            return a.d->ended() >= 1 && b.d->ended() >= 1;
        }, 15)) << "the room's verdict ends it on both devices";
        const std::string winner = stays ? "Ana001" : "Bob012";
        EXPECT_EQ(a.d->xnombre, winner);
        EXPECT_EQ(b.d->xnombre, winner);
        EXPECT_EQ(a.d->sw, stays ? 2 : 1);
        EXPECT_EQ(b.d->sw, stays ? 1 : 2);
        run_for(0.5);
        EXPECT_EQ(a.d->ended(), 1);
        EXPECT_EQ(b.d->ended(), 1);
        devices_.clear();
    }
}

TEST_F(Rejoin, AWatchedTeammateWhoseLinkDropsLeavesTheViewAndIsWatchedAgainWhenBack) {
    two_playing_through_relay();
    if (HasFatalFailure()) return;
    Device &a = *a_, &b = *b_;
    Relay& relay = *relay_;
    ASSERT_TRUE(run_until([&] { return a.d->vivos().size() == 1; }));
    // Ana dies while master: Bob takes the spiders; Ana watches him.
    a.d->lavida = 0;
    ASSERT_TRUE(run_until([&] { return a.d->PanelAbierto == "canvasfin" && b.d->sesion->es_master(); }));
    a.d->Mirar();
    ASSERT_TRUE(a.d->mirando());
    EXPECT_EQ(a.d->mirado(), b.d->sesion->actor_local());

    // Bob's link goes silent: the room lets him go, and Ana's view goes back to her lost screen.
    relay.cut(true);
    ASSERT_TRUE(run_until([&] { return a.d->sesion->jugadores().size() == 1; }, 10));
    ASSERT_TRUE(run_until([&] { return !a.d->mirando(); }));
    EXPECT_EQ(a.d->PanelAbierto, "canvasfin");
    EXPECT_FALSE(a.d->boton_mirar->active_in_hierarchy());
    b.d->sesion->desconectar();
    ASSERT_TRUE(run_until([&] { return b.d->volviendo(); }, 5));
    relay.cut(false);
    ASSERT_TRUE(run_until([&] { return !b.d->volviendo() && b.d->sesion->en_sala(); }, 20)) << "Bob is on " << b.d->PanelAbierto;

    // Back in his seat he plays on: Ana may watch him again, and the spiders are his again.
    ASSERT_TRUE(run_until([&] { return a.d->boton_mirar->active_in_hierarchy(); }, 10));
    a.d->Mirar();
    EXPECT_TRUE(a.d->mirando());
    EXPECT_EQ(a.d->mirado(), b.d->sesion->actor_local());
    EXPECT_TRUE(run_until([&] { return b.d->sesion->es_master(); }, 10)) << "the dead master passes the role again";
    EXPECT_EQ(a.d->sw, 1);
    EXPECT_EQ(b.d->sw, 0);
}

TEST_F(Rejoin, GamesOnOneDataFolderKeepTheirOwnSeatsAndARestartFindsItsOwn) {
    // Every device of this fixture shares one data directory, as games started with nothing
    // configured do.
    two_playing();
    if (HasFatalFailure()) return;
    Device &a = *a_, &b = *b_;
    ASSERT_TRUE(a.d->archivo_asiento() && b.d->archivo_asiento());
    const std::filesystem::path bobs = b.d->archivo_asiento()->ruta();
    EXPECT_NE(a.d->archivo_asiento()->ruta(), bobs);
    auto token_in = [](const std::filesystem::path& p) {
        auto s = multiplayer::Asiento::leer(p);
        return s ? s->ficha : std::string();
    };
    // Each game writes its own seat on its side tick.
    ASSERT_TRUE(run_until([&] {
        return token_in(a.d->archivo_asiento()->ruta()) == a.d->sesion->ficha() && token_in(bobs) == b.d->sesion->ficha();
    }, 10));
    EXPECT_NE(a.d->sesion->ficha(), b.d->sesion->ficha());
    // Bob's game stops; started again, it takes his file, not Ana's, which is still in use.
    remove(b);
    Device& again = device("Bob", 12);
    ASSERT_TRUE(again.d->archivo_asiento());
    EXPECT_EQ(again.d->archivo_asiento()->ruta(), bobs);
    EXPECT_EQ(token_in(a.d->archivo_asiento()->ruta()), a.d->sesion->ficha()) << "Ana's seat untouched";
}

// Games started with nothing configured share the profile too: the room seats one player a
// name, so the second game of that name plays as "Name 2" and both share the room.
TEST_F(Rejoin, TwoGamesOfOneProfileOnOneFolderPlayOneRoomUnderTwoNames) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    Device& twin = device("Ana");
    ASSERT_TRUE(plays(twin, 1, a.d->habitacion));
    EXPECT_EQ(a.d->NicknameJugar, "Ana001");
    EXPECT_EQ(twin.d->NicknameJugar, "Ana 2001");
    ASSERT_TRUE(run_until([&] { return a.d->sesion->jugadores().size() == 2; }));
    // Started again while the first plays on, the second comes back under its own name, to its seat.
    remove(twin);
    Device& again = device("Ana");
    EXPECT_EQ(again.d->NicknameJugar, "Ana 2001");
}

// A player of another device with this one's name is in the room: the refusal says so.
TEST_F(Rejoin, ARoomWithAPlayerOfTheSameNameSaysSoWhenItRefuses) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    test::Peer other("Bob001");
    test::connect(other, shard_.address());
    test::enter(other, a.d->habitacion);
    Device& b = device("Bob");
    ASSERT_TRUE(in_lobby(b));
    ASSERT_TRUE(run_until([&] {
        other.pump();  // the other device stays heard in its room
        return join(b, 1, a.d->habitacion);
    }, 5));
    ASSERT_TRUE(run_until([&] {
        other.pump();
        return b.d->PanelAbierto == "CanvasNOconection";
    }));
    auto* t = b.find("texto_nocon") ? b.find("texto_nocon")->get<ui::Text>() : nullptr;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "A player in that room goes by your name.");
}

TEST_F(Rejoin, EachScoreboardRowShowsItsPlayersLastPing) {
    two_playing();
    if (HasFatalFailure()) return;
    Device& a = *a_;
    auto* cm = a.find("changemaster")->get<multiplayer::changemaster>();
    ASSERT_NE(cm, nullptr);
    const int actors[2] = {a.d->sesion->actor_local(), b_->d->sesion->actor_local()};
    ASSERT_TRUE(run_until([&] { return cm->record_of(actors[0]) && cm->record_of(actors[1]); }, 15));
    // The rows follow the records within a refresh (a new report may land between the two).
    auto expected = [&](int k) { return std::to_string(cm->record_of(actors[k])->_pings.back()) + " ms"; };
    EXPECT_TRUE(run_until([&] { return text_of(a.d->mping_player[0]) == expected(0) && text_of(a.d->mping_player[1]) == expected(1); }, 10))
        << text_of(a.d->mping_player[0]) << " / " << text_of(a.d->mping_player[1]);
    const std::regex shape("[0-9]+ ms");
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(std::regex_match(text_of(a.d->mping_player[k]), shape)) << k;
    EXPECT_EQ(text_of(a.d->mping_player[2]), "") << "no third player, no ping";
    EXPECT_EQ(match::Nueva_Arana::texto_ping(-1), "") << "nothing before the first report";
}

}  // namespace
