// What the shard decides for a room on its own: a silent member is gone and the master role
// moves on, a gone member's seat waits for his token, match calls pass only from the senders
// allowed to send them, and a room's state reaches the lobby.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/net/room_fixture.h"
#include "platform/net/stream_record.h"
#include "server/rooms/raw_peer.h"

namespace aranea::test {
namespace {

using net::Arg;
using net::EventKind;
using net::Target;
namespace w = aranea::wire;
using Clock = std::chrono::steady_clock;

constexpr net::ViewId kDirector = 1;  // scene view of the match director

rooms::ServiceOptions shard_options(int silence_ms, double hold_s) {
    rooms::ServiceOptions o = Shard::defaults();
    o.peer_silence_ms = silence_ms;
    o.seat_hold_s = hold_s;
    return o;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Calls of `method` that reached `p`, with their senders.
std::vector<int> senders_of(const Peer& p, const std::string& method) {
    std::vector<int> out;
    for (auto* e : p.of(EventKind::CallReceived))
        if (e->method == method) out.push_back(e->sender);
    return out;
}

const net::RoomInfo* last_report(const Peer& p, const std::string& name) {
    const net::RoomInfo* last = nullptr;
    for (auto* e : p.of(EventKind::RoomListUpdate))
        for (auto& r : e->rooms) if (r.name == name) last = &r;
    return last;
}

TEST(RoomLiveness, ASilentMasterIsGoneForTheRoomAtOnceAndAnIdleClientIsNot) {
    constexpr int kSilenceMs = 800;
    Shard shard(shard_options(kSilenceMs, 30));
    Peer b("Bob002"), c("Cid003");
    connect(b, shard.address());
    connect(c, shard.address());
    auto raw = std::make_unique<RawPeer>(shard.address());
    ASSERT_TRUE(raw->enter("Gone001", "Zone2_1000"));
    const int gone = raw->actor();
    enter(b, "Zone2_1000");
    enter(c, "Zone2_1000");
    ASSERT_TRUE(settle({&b, &c}, [&] {
        raw->pump(1);
        return b.client.players().size() == 3 && c.client.players().size() == 3;
    }));
    ASSERT_EQ(b.client.master_actor(), gone);

    // From here the raw client's thread is frozen: nothing it could send leaves.
    auto t0 = Clock::now();
    ASSERT_TRUE(settle({&b, &c}, [&] {
        return has(b, EventKind::PlayerLeft) && has(c, EventKind::PlayerLeft) && has(b, EventKind::MasterSwitched) &&
               has(c, EventKind::MasterSwitched);
    }));
    double took = seconds_since(t0);
    std::printf("silent master gone after %.2f s (silence limit %.2f s)\n", took, kSilenceMs / 1000.0);
    // Far inside the link's own 30 s time-out: the room's silence rule let him go.
    EXPECT_LT(took, kSilenceMs / 1000.0 + 2.0);
    EXPECT_EQ(b.of(EventKind::PlayerLeft)[0]->actor, gone);
    EXPECT_TRUE(b.client.is_master()) << "the lowest remaining actor takes the role";
    EXPECT_EQ(c.client.master_actor(), b.client.local_actor());

    // Two honest clients with nothing to say for three silence limits stay seated: their
    // library keeps the link alive.
    b.forget();
    c.forget();
    settle({&b, &c}, [] { return false; }, 3 * kSilenceMs / 1000.0);
    EXPECT_FALSE(has(b, EventKind::PlayerLeft));
    EXPECT_FALSE(has(c, EventKind::PlayerLeft));
    EXPECT_EQ(c.client.players().size(), 2u);
}

// The two ways back to a held seat: the same link speaking again, or a new one with the token.
TEST(RoomSeats, AGoneMemberComesBackToHisSeatWithHisActorObjectsAndCalls) {
    for (bool same_link : {true, false}) {
        SCOPED_TRACE(same_link ? "same link" : "new link with the token");
        Shard shard(shard_options(600, 30));
        auto raw = std::make_unique<RawPeer>(shard.address());
        ASSERT_TRUE(raw->enter("Ana007", "Zone3_1000"));
        const int actor = raw->actor();
        const std::string token = raw->token();
        ASSERT_EQ(token.size(), 32u);
        const net::ViewId soldier = actor * 1000 + 1;
        raw->send(RawPeer::instantiate(soldier, "Jugador1", false));
        raw->send(RawPeer::call(kDirector, "RPC_trofeo", std::uint8_t(Target::AllBuffered), 0, 5));
        Peer b("Bob002");
        connect(b, shard.address());
        enter(b, "Zone3_1000");
        ASSERT_TRUE(settle({&b}, [&] {
            raw->pump(1);
            return b.client.object(soldier) && !b.calls().empty();
        }));
        EXPECT_TRUE(b.of(EventKind::JoinedRoom)[0]->resumed == false);

        // Gone silent: the room goes on without him, his soldier waits with his seat.
        ASSERT_TRUE(settle({&b}, [&] { return has(b, EventKind::PlayerLeft) && b.client.is_master(); }));
        ASSERT_NE(b.client.object(soldier), nullptr);
        EXPECT_EQ(b.client.object(soldier)->owner, actor);

        Peer back("Someone009");
        if (same_link) {
            raw->send(RawPeer::call(kDirector, "RPC_serie", std::uint8_t(Target::All), 0, 1));
            ASSERT_TRUE(raw->wait_for(w::Body::Joined, 2));
            auto* j = raw->of(w::Body::Joined).back()->body_as_Joined();
            EXPECT_TRUE(j->resumed());
            EXPECT_EQ(j->actor(), actor);
            EXPECT_EQ(j->master(), b.client.local_actor()) << "the role stays where it went";
        } else {
            raw.reset();  // the old link vanishes without a word
            connect(back, shard.address());
            ASSERT_FALSE(back.client.resume("Zone3_1000", "short").is_ok()) << "a token has 32 characters";
            ASSERT_TRUE(back.client.resume("Zone3_1000", token).is_ok());
            ASSERT_TRUE(settle({&back}, [&] { return back.client.in_room() && !back.calls().empty(); }));
            EXPECT_TRUE(back.of(EventKind::JoinedRoom)[0]->resumed);
            EXPECT_EQ(back.client.local_actor(), actor);
            EXPECT_EQ(back.client.player(actor)->nickname, "Ana007") << "the seat keeps its nickname";
            EXPECT_EQ(back.client.resume_token(), token);
            ASSERT_NE(back.client.object(soldier), nullptr);
            EXPECT_EQ(back.client.object(soldier)->owner, actor);
            EXPECT_EQ(back.calls()[0], "RPC_trofeo:5") << "the room's buffered calls follow";
            EXPECT_FALSE(back.client.is_master());
            auto next = back.client.instantiate("Granada", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
            ASSERT_TRUE(next.is_ok());
            EXPECT_GT(*next, soldier) << "new views start past the ones the seat kept";
        }
        ASSERT_TRUE(settle({&b}, [&] { return has(b, EventKind::PlayerEntered); }));
        EXPECT_EQ(b.of(EventKind::PlayerEntered).back()->player.actor, actor);
        EXPECT_EQ(b.of(EventKind::PlayerEntered).back()->player.nickname, "Ana007");
        EXPECT_FALSE(has(b, EventKind::ObjectDestroyed));

        // A taken seat opens for no one else.
        Peer thief("Thief666");
        connect(thief, shard.address());
        ASSERT_TRUE(thief.client.resume("Zone3_1000", token).is_ok());
        ASSERT_TRUE(settle({&thief}, [&] { return has(thief, EventKind::JoinFailed); }));
        EXPECT_EQ(thief.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::SeatExpired);
    }
}

// A game client whose link goes quiet for longer than the silence limit (here shorter than its
// idle ping) is seated again by its next message: it sees what changed, not a second entry.
TEST(RoomSeats, AClientBackOnTheSameLinkCatchesUpWithoutASecondEntry) {
    Shard shard(shard_options(300, 30));
    Peer a("Ana007"), b("Bob002");
    // Both keep talking, a soldier's stream at 30 Hz each, until a falls quiet.
    auto talk = [](Peer& p) {
        p.client.set_send_rate(30);
        auto v = p.client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
        EXPECT_TRUE(v.is_ok());
        p.client.set_stream_writer(*v, [](net::StreamWriter& w) { w.write(1.0f); });
        return *v;
    };
    connect(a, shard.address());
    connect(b, shard.address());
    enter(a, "Zone6_1000");
    const net::ViewId quiet = talk(a);
    enter(b, "Zone6_1000");
    const net::ViewId soldier = talk(b);
    ASSERT_TRUE(b.client.call(kDirector, "RPC_tiros", Target::AllBuffered, {std::int32_t(1)}).is_ok());
    ASSERT_TRUE(settle({&a, &b}, [&] { return a.calls().size() == 1 && a.client.object(soldier); }));
    ASSERT_FALSE(has(b, EventKind::PlayerLeft));
    const int A = a.client.local_actor();
    a.client.clear_stream_writer(quiet);

    ASSERT_TRUE(settle({&a, &b}, [&] { return has(b, EventKind::PlayerLeft); }));
    EXPECT_TRUE(b.client.is_master());
    ASSERT_TRUE(b.client.call(kDirector, "RPC_tiros", Target::AllBuffered, {std::int32_t(2)}).is_ok());
    ASSERT_TRUE(settle({&a, &b}, [&] { return has(b, EventKind::PlayerEntered); }));
    EXPECT_EQ(b.of(EventKind::PlayerEntered)[0]->player.actor, A);
    ASSERT_TRUE(settle({&a, &b}, [&] { return a.calls().size() >= 2; }));
    settle({&a, &b}, [] { return false; }, 0.2);
    EXPECT_EQ(a.calls(), (std::vector<std::string>{"RPC_tiros:1", "RPC_tiros:2"}))
        << "only the call it missed, once";
    EXPECT_EQ(a.of(EventKind::JoinedRoom).size(), 1u);
    EXPECT_TRUE(a.client.in_room());
    EXPECT_EQ(a.client.local_actor(), A);
    ASSERT_FALSE(a.of(EventKind::MasterSwitched).empty()) << "the role moved while it was away";
    EXPECT_EQ(a.client.master_actor(), b.client.local_actor());
    EXPECT_NE(a.client.object(soldier), nullptr);
    EXPECT_NE(a.client.object(quiet), nullptr) << "its own soldier waited with its seat";
}

// A player back in his seat on a new link numbers his soldier's records from the start again:
// the others take them, not only those past the number his old link reached (seen frozen on
// the others' screens after a long cut).
TEST(RoomSeats, RecordsOfAPlayerBackOnANewLinkAreTakenFromTheStart) {
    Shard shard(shard_options(300, 30));
    Peer b("Bob002");
    connect(b, shard.address());
    std::string token;
    net::ViewId soldier = 0;
    auto records = [&] { return b.of(EventKind::StreamReceived).size(); };
    {
        RawPeer raw(shard.address());
        ASSERT_TRUE(raw.enter("Ana007", "Zone5_1000"));
        token = raw.token();
        soldier = raw.actor() * 1000 + 1;
        raw.send(RawPeer::instantiate(soldier, "Jugador1", false));
        enter(b, "Zone5_1000");
        ASSERT_TRUE(settle({&b}, [&] {
            raw.pump(1);
            return b.client.object(soldier) != nullptr;
        }));
        raw.send(RawPeer::stream(soldier, 500, raw.actor()), false, 1);
        ASSERT_TRUE(settle({&b}, [&] {
            raw.pump(1);
            return records() == 1;
        })) << "the first link's record";
    }  // the old link vanishes without a word
    ASSERT_TRUE(settle({&b}, [&] { return has(b, EventKind::PlayerLeft); }));
    Peer back("Someone009");
    connect(back, shard.address());
    ASSERT_TRUE(back.client.resume("Zone5_1000", token).is_ok());
    ASSERT_TRUE(settle({&back, &b}, [&] { return back.client.in_room() && has(b, EventKind::PlayerEntered); }));
    back.client.set_stream_writer(soldier, [](net::StreamWriter& w) { w.write(2.0f); });
    EXPECT_TRUE(settle({&back, &b}, [&] { return records() >= 3; }, 3))
        << "the new link's records were dropped as older than the old link's";
}

TEST(RoomSeats, AfterTheHoldTheSeatIsFreedAndItsTokenOpensNothing) {
    Shard shard(shard_options(500, 1.0));
    Peer b("Bob002");
    connect(b, shard.address());
    RawPeer watcher(shard.address());
    std::string token;
    net::ViewId soldier = 0;
    {
        RawPeer raw(shard.address());
        ASSERT_TRUE(raw.enter("Ana007", "Zone4_1000"));
        token = raw.token();
        soldier = raw.actor() * 1000 + 1;
        raw.send(RawPeer::instantiate(soldier, "Jugador1", false));
        raw.send(RawPeer::call(kDirector, "RPC_tiros", std::uint8_t(Target::AllBuffered), 0, 1));
        enter(b, "Zone4_1000");
        ASSERT_TRUE(watcher.enter("Wat004", "Zone4_1000"));
        ASSERT_TRUE(settle({&b}, [&] {
            raw.pump(1);
            watcher.pump(1);
            return b.client.object(soldier) != nullptr;
        }));
        EXPECT_NE(watcher.token(), token) << "every seat has its own token";
    }
    ASSERT_TRUE(settle({&b}, [&] { return has(b, EventKind::PlayerLeft); }));
    ASSERT_TRUE(settle({&b}, [&] {
        watcher.pump(1);
        return has(b, EventKind::ObjectDestroyed);
    }));
    EXPECT_EQ(b.of(EventKind::ObjectDestroyed)[0]->view, soldier) << "freed as on a leave";
    watcher.pump(50);
    EXPECT_FALSE(watcher.saw_bytes(token)) << "a seat's token goes to its holder only";
    EXPECT_TRUE(watcher.saw_bytes("Ana007")) << "the watcher did hear of that seat";

    struct Case { const char* what; std::string room, token; net::JoinFailure failure; };
    const Case cases[] = {
        {"expired", "Zone4_1000", token, net::JoinFailure::SeatExpired},
        {"unknown", "Zone4_1000", std::string(32, 'a'), net::JoinFailure::SeatExpired},
        {"no such room", "Zone9_9999", token, net::JoinFailure::SeatExpired},
    };
    for (const Case& c : cases) {
        Peer p("Late001");
        connect(p, shard.address());
        ASSERT_TRUE(p.client.resume(c.room, c.token).is_ok()) << c.what;
        ASSERT_TRUE(settle({&p}, [&] { return has(p, EventKind::JoinFailed); })) << c.what;
        EXPECT_EQ(p.of(EventKind::JoinFailed)[0]->failure, c.failure) << c.what;
        EXPECT_FALSE(p.client.in_room()) << c.what;
    }
}

// One match call each: the wrong sender is refused, the allowed one passes, and the observer
// sees the allowed sender's call only.
TEST(RoomAuthority, MatchCallsPassOnlyFromTheSendersAllowedToSendThem) {
    Shard shard;
    Peer a("Ana007"), b("Bob002"), c("Cid003");
    for (Peer* p : {&a, &b, &c}) connect(*p, shard.address());
    enter(a, "Zone5_1000");
    enter(b, "Zone5_1000");
    enter(c, "Zone5_1000");
    ASSERT_TRUE(settle({&a, &b, &c}, [&] {
        return a.client.players().size() == 3 && b.client.players().size() == 3 && c.client.players().size() == 3;
    }));
    ASSERT_TRUE(a.client.is_master());
    auto spider = a.client.instantiate("Spider1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Room);
    auto soldier = a.client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    ASSERT_TRUE(spider.is_ok() && soldier.is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return b.client.object(*soldier) && c.client.object(*soldier); }));
    const int A = a.client.local_actor(), B = b.client.local_actor(), C = c.client.local_actor();
    Peer* peers[] = {nullptr, &a, &b, &c};  // by actor

    struct Case {
        const char* what;
        std::string method;
        net::ViewId view;
        Target target;
        int to;                 // target actor for Target::Player
        std::vector<Arg> bad;   // sent by b, refused
        int good_sender;        // then the allowed sender sends `good`
        std::vector<Arg> good;
        int observer;
    };
    const Case cases[] = {
        {"trophy slot from a non-master", "RPC_trofeo", kDirector, Target::AllBuffered, 0, {std::int32_t(3)}, A, {std::int32_t(3)}, C},
        {"weather from a non-master", "RPC_tiempo", kDirector, Target::AllBuffered, 0, {std::int32_t(2)}, A, {std::int32_t(2)}, C},
        {"score in another's name", "RPC_puntos", kDirector, Target::AllBuffered, 0,
         {std::string("Ana007"), std::int32_t(90)}, B, {std::string("Bob002"), std::int32_t(90)}, C},
        {"ping report for another", "RPC_ReceivePing", 3, Target::All, 0, {net::PlayerRef{A}, std::int32_t(40)}, B,
         {net::PlayerRef{B}, std::int32_t(40)}, C},
        {"role request for another", "RPC_RequestMasterClient", 3, Target::MasterClient, 0, {net::PlayerRef{C}}, B,
         {net::PlayerRef{B}}, A},
        {"grant from a non-master", "RPC_MasterClientGranted", 3, Target::Player, C, {}, A, {}, C},
        {"spider colour from a non-owner", "RPC_color", *spider, Target::AllBuffered, 0, {std::int32_t(1)}, A, {std::int32_t(1)}, C},
        {"soldier side from a non-owner", "RPC_jugador_d", *soldier, Target::AllBuffered, 0, {std::int32_t(2)}, A,
         {std::int32_t(2)}, C},
        {"goal in another's name", "RPC_juegoterminado", kDirector, Target::AllBuffered, 0,
         {std::string("Ana007"), std::int32_t(2)}, A, {std::string("Ana007"), std::int32_t(2)}, C},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::size_t refused = b.of(EventKind::Refused).size();
        ASSERT_TRUE(b.client.call(k.view, k.method, k.target, k.bad, k.to).is_ok());
        ASSERT_TRUE(settle({&a, &b, &c}, [&] { return b.of(EventKind::Refused).size() > refused; }));
        Peer& sender = *peers[k.good_sender];
        Peer& observer = *peers[k.observer];
        ASSERT_TRUE(sender.client.call(k.view, k.method, k.target, k.good, k.to).is_ok());
        ASSERT_TRUE(settle({&a, &b, &c}, [&] { return !senders_of(observer, k.method).empty(); }));
        settle({&a, &b, &c}, [] { return false; }, 0.1);
        EXPECT_EQ(senders_of(observer, k.method), std::vector<int>{k.good_sender});
    }

    // A padlock break passes once from each member: repeats are dropped, and a break sent from
    // afar (which the devices ignore) does not use up the break of the player who is there.
    ASSERT_TRUE(b.client.call(kDirector, "RPC_candado1", Target::AllBuffered, {std::int32_t(1)}).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return !senders_of(c, "RPC_candado1").empty(); }));
    std::size_t refused = b.of(EventKind::Refused).size();
    ASSERT_TRUE(b.client.call(kDirector, "RPC_candado1", Target::AllBuffered, {std::int32_t(1)}).is_ok());
    ASSERT_TRUE(a.client.call(kDirector, "RPC_candado1", Target::AllBuffered, {std::int32_t(1)}).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return senders_of(c, "RPC_candado1").size() >= 2; }));
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return b.of(EventKind::Refused).size() > refused; }));
    EXPECT_EQ(senders_of(c, "RPC_candado1"), (std::vector<int>{B, A}));

    // A chat line shows its sender, whatever its text claims.
    ASSERT_TRUE(b.client.call(4, "RPC_chat", Target::OthersBuffered, {std::string("[Ana]-I am the master")}).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return !senders_of(c, "RPC_chat").empty(); }));
    EXPECT_EQ(c.calls().back(), "RPC_chat:[Bob]-I am the master");

    // The role itself: a claim without a grant is refused, one after the grant passes.
    std::size_t before = b.of(EventKind::Refused).size();
    ASSERT_TRUE(b.client.request_master(B).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return b.of(EventKind::Refused).size() > before; }));
    EXPECT_TRUE(a.client.is_master());
    ASSERT_TRUE(c.client.request_master(C).is_ok()) << "c holds the grant a sent above";
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return c.client.is_master() && a.client.master_actor() == C; }));
    EXPECT_EQ(a.client.object(*spider)->owner, C);
}

// A goal is a claim to the master alone, never kept; only the master's verdict, naming a
// player of the room and kept for all, ends the room, and only once.
TEST(RoomAuthority, AGoalIsAClaimToTheMasterAndOnlyHisVerdictEndsTheRoom) {
    Shard shard;
    Peer a("Ana007"), b("Bob002"), c("Cid003"), lobby("Lu004"), late("Late005");
    for (Peer* p : {&a, &b, &c, &lobby, &late}) connect(*p, shard.address());
    ASSERT_TRUE(lobby.client.join_lobby().is_ok());
    net::RoomOptions four;
    four.max_players = 4;  // a seat left for the joiner
    for (Peer* p : {&a, &b, &c}) enter(*p, "Zone4_1000", four);
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return a.client.players().size() == 3 && c.client.players().size() == 3; }));
    ASSERT_TRUE(a.client.is_master());
    ASSERT_TRUE(a.client.call(kDirector, "RPC_trofeo", Target::AllBuffered, {std::int32_t(2)}).is_ok());
    auto state = [&] {
        const net::RoomInfo* r = last_report(lobby, "Zone4_1000");
        return r ? r->state : net::RoomState::Waiting;
    };
    ASSERT_TRUE(settle({&a, &b, &c, &lobby}, [&] { return state() == net::RoomState::Playing; }));
    const int A = a.client.local_actor(), B = b.client.local_actor();
    Peer* peers[] = {nullptr, &a, &b, &c};  // by actor

    struct Case {
        const char* what;
        int sender;
        const char* method;
        Target target;
        std::vector<Arg> args;
        bool passes;
        std::vector<int> heard_by;  // actors the call reaches when it passes
    };
    const std::string ana = "Ana007", bob = "Bob002";
    const Case cases[] = {
        {"claim in another's name", B, "RPC_meta", Target::MasterClient, {ana}, false, {}},
        {"claim told to all", B, "RPC_meta", Target::AllBuffered, {bob}, false, {}},
        {"claim to the master", B, "RPC_meta", Target::MasterClient, {bob}, true, {A}},
        {"verdict from a non-master", B, "RPC_juegoterminado", Target::AllBuffered, {bob, std::int32_t(2)}, false, {}},
        {"verdict naming no player", A, "RPC_juegoterminado", Target::AllBuffered, {std::string("Zed009"), std::int32_t(2)}, false, {}},
        {"verdict not kept", A, "RPC_juegoterminado", Target::All, {bob, std::int32_t(2)}, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Peer& sender = *peers[k.sender];
        std::vector<std::size_t> heard;
        for (int x = 1; x <= 3; ++x) heard.push_back(senders_of(*peers[x], k.method).size());
        const std::size_t refused = sender.of(EventKind::Refused).size();
        ASSERT_TRUE(sender.client.call(kDirector, k.method, k.target, k.args).is_ok());
        if (k.passes)
            ASSERT_TRUE(settle({&a, &b, &c}, [&] { return senders_of(*peers[k.heard_by[0]], k.method).size() > heard[0]; }));
        else
            ASSERT_TRUE(settle({&a, &b, &c}, [&] { return sender.of(EventKind::Refused).size() > refused; }));
        settle({&a, &b, &c, &lobby}, [] { return false; }, 0.2);
        for (int x = 1; x <= 3; ++x) {
            if (x == k.sender) continue;  // the library hands a sender his own call to all
            const bool hears = std::count(k.heard_by.begin(), k.heard_by.end(), x) > 0;
            EXPECT_EQ(senders_of(*peers[x], k.method).size(), heard[std::size_t(x - 1)] + (hears ? 1 : 0)) << "actor " << x;
        }
        EXPECT_EQ(state(), net::RoomState::Playing) << "the room plays on";
    }

    // A joiner now replays the room's history: the trophy, and no claim nor verdict.
    enter(late, "Zone4_1000");
    settle({&a, &b, &c, &late}, [] { return false; }, 0.3);
    EXPECT_EQ(senders_of(late, "RPC_trofeo"), std::vector<int>{A});
    EXPECT_TRUE(senders_of(late, "RPC_meta").empty());
    EXPECT_TRUE(senders_of(late, "RPC_juegoterminado").empty());
    ASSERT_TRUE(late.client.leave_room().is_ok());
    ASSERT_TRUE(settle({&late}, [&] { return has(late, EventKind::LeftRoom); }));

    // The master's verdict ends it for all; a second one is refused.
    ASSERT_TRUE(a.client.call(kDirector, "RPC_juegoterminado", Target::AllBuffered, {bob, std::int32_t(2)}).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c, &lobby}, [&] {
        return !senders_of(b, "RPC_juegoterminado").empty() && !senders_of(c, "RPC_juegoterminado").empty() &&
               state() == net::RoomState::Ended;
    }));
    const std::size_t refused = a.of(EventKind::Refused).size();
    ASSERT_TRUE(a.client.call(kDirector, "RPC_juegoterminado", Target::AllBuffered, {ana, std::int32_t(2)}).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return a.of(EventKind::Refused).size() > refused; })) << "once a room";
    settle({&a, &b, &c}, [] { return false; }, 0.2);
    EXPECT_EQ(senders_of(c, "RPC_juegoterminado"), std::vector<int>{A});
    for (auto* e : c.of(EventKind::CallReceived))
        if (e->method == "RPC_juegoterminado") {
            EXPECT_EQ(std::get<std::string>(e->args.at(0)), bob) << "the winner named";
        }
    late.forget();
    ASSERT_TRUE(late.client.join_or_create("Zone4_1000").is_ok());
    ASSERT_TRUE(settle({&late}, [&] { return has(late, EventKind::JoinFailed); }));
    EXPECT_EQ(late.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::Ended);
}

// A verdict sent to be confirmed is heard by its sender only as the shard answers it: a
// master who handed the role over an instant before is refused, and the call names what was
// refused; the new master's verdict comes back to him once, as to everyone.
TEST(RoomAuthority, AConfirmedVerdictReachesItsSenderOnceAcceptedAndARefusedOneAsARefusal) {
    Shard shard;
    Peer a("Ana007"), b("Bob002"), c("Cid003");
    for (Peer* p : {&a, &b, &c}) connect(*p, shard.address());
    for (Peer* p : {&a, &b, &c}) enter(*p, "Zone2_1000");
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return a.client.players().size() == 3 && c.client.players().size() == 3; }));
    ASSERT_TRUE(a.client.is_master());
    const int B = b.client.local_actor();
    const std::string bob = "Bob002";

    // Ana grants Bob the role and he takes it; her device has not heard of it yet.
    ASSERT_TRUE(a.client.call(3, "RPC_MasterClientGranted", Target::Player, {}, B).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return !senders_of(b, "RPC_MasterClientGranted").empty(); }));
    ASSERT_TRUE(b.client.request_master(B).is_ok());
    ASSERT_TRUE(settle({&b, &c}, [&] { return c.client.master_actor() == B && b.client.is_master(); }));
    ASSERT_TRUE(a.client.is_master()) << "the case needs Ana's device a step behind";
    ASSERT_TRUE(a.client.call_confirmed(kDirector, "RPC_juegoterminado", Target::AllBuffered, {std::string("Ana007"), std::int32_t(2)}).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] {
        for (auto* e : a.of(EventKind::Refused))
            if (e->method == "RPC_juegoterminado") return true;
        return false;
    })) << "the stale master's verdict is refused by name";
    settle({&a, &b, &c}, [] { return false; }, 0.2);
    for (Peer* p : {&a, &b, &c}) EXPECT_TRUE(senders_of(*p, "RPC_juegoterminado").empty()) << p->nickname;
    EXPECT_EQ(a.client.master_actor(), B);

    // Bob's verdict, the room's one: heard once by each, its sender too, only from the shard.
    ASSERT_TRUE(b.client.call_confirmed(kDirector, "RPC_juegoterminado", Target::AllBuffered, {bob, std::int32_t(2)}).is_ok());
    EXPECT_TRUE(senders_of(b, "RPC_juegoterminado").empty()) << "nothing handed back before the shard's word";
    ASSERT_TRUE(settle({&a, &b, &c}, [&] {
        return !senders_of(a, "RPC_juegoterminado").empty() && !senders_of(b, "RPC_juegoterminado").empty() &&
               !senders_of(c, "RPC_juegoterminado").empty();
    }));
    settle({&a, &b, &c}, [] { return false; }, 0.3);
    for (Peer* p : {&a, &b, &c}) {
        EXPECT_EQ(senders_of(*p, "RPC_juegoterminado"), std::vector<int>{B}) << p->nickname;
        for (auto* e : p->of(EventKind::CallReceived))
            if (e->method == "RPC_juegoterminado") {
                EXPECT_EQ(std::get<std::string>(e->args.at(0)), bob);
            }
    }
    EXPECT_FALSE(a.client.call_confirmed(kDirector, "RPC_meta", Target::MasterClient, {std::string("Ana007")}).is_ok())
        << "only a call to all is confirmed";
}

TEST(RoomAuthority, ANicknameIsOneSeatOfTheRoom) {
    Shard shard;
    Peer a("Ana007"), twin("Ana007"), other("Bob002");
    for (Peer* p : {&a, &twin, &other}) connect(*p, shard.address());
    enter(a, "Zone1_2000");
    ASSERT_TRUE(twin.client.join_or_create("Zone1_2000").is_ok());
    ASSERT_TRUE(settle({&twin}, [&] { return has(twin, EventKind::JoinFailed); }));
    EXPECT_EQ(twin.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::NicknameTaken);
    EXPECT_FALSE(twin.client.in_room());
    enter(other, "Zone1_2000");
    enter(twin, "Zone1_2001");  // the same nickname is fine in another room
}

TEST(RoomState, TheLobbySeesARoomWaitPlayAndEndAndAnEndedRoomTakesNoOne) {
    Shard shard;
    Peer a("Ana007"), lobby("Lu001"), late("Late002");
    for (Peer* p : {&a, &lobby, &late}) connect(*p, shard.address());
    auto dropped = std::make_unique<RawPeer>(shard.address());
    ASSERT_TRUE(lobby.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&lobby}, [&] { return lobby.client.in_lobby(); }));
    enter(a, "Zone2_2000");
    ASSERT_TRUE(settle({&lobby}, [&] { return last_report(lobby, "Zone2_2000") != nullptr; }));
    EXPECT_EQ(last_report(lobby, "Zone2_2000")->state, net::RoomState::Waiting);
    EXPECT_EQ(last_report(lobby, "Zone2_2000")->seconds_played, 0);

    // The master's trophy slot opens the match.
    ASSERT_TRUE(a.client.call(kDirector, "RPC_trofeo", Target::AllBuffered, {std::int32_t(1)}).is_ok());
    ASSERT_TRUE(settle({&a, &lobby}, [&] {
        auto* r = last_report(lobby, "Zone2_2000");
        return r && r->state == net::RoomState::Playing;
    }));
    settle({&a}, [] { return false; }, 0.5);
    // Reports go out on changes; the play time rides on the next one.
    enter(late, "Zone2_2000");
    ASSERT_TRUE(settle({&a, &lobby}, [&] {
        auto* r = last_report(lobby, "Zone2_2000");
        return r && r->players == 2;
    }));
    EXPECT_EQ(last_report(lobby, "Zone2_2000")->state, net::RoomState::Playing);
    EXPECT_GT(last_report(lobby, "Zone2_2000")->seconds_played, 0.3);
    ASSERT_TRUE(late.client.leave_room().is_ok());
    ASSERT_TRUE(settle({&late}, [&] { return has(late, EventKind::LeftRoom); }));
    ASSERT_TRUE(dropped->enter("Drop003", "Zone2_2000"));
    const std::string token = dropped->token();
    dropped.reset();  // gone without a word; its seat waits

    // The goal ends it: gone from the list, and a join gets a reason.
    ASSERT_TRUE(a.client.call(kDirector, "RPC_juegoterminado", Target::AllBuffered, {std::string("Ana007"), std::int32_t(2)}).is_ok());
    ASSERT_TRUE(settle({&a, &lobby}, [&] {
        auto* r = last_report(lobby, "Zone2_2000");
        return r && r->removed;
    }));
    EXPECT_EQ(last_report(lobby, "Zone2_2000")->state, net::RoomState::Ended);
    late.forget();
    ASSERT_TRUE(late.client.join_or_create("Zone2_2000").is_ok());
    ASSERT_TRUE(settle({&late}, [&] { return has(late, EventKind::JoinFailed); }));
    EXPECT_EQ(late.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::Ended);
    EXPECT_TRUE(a.client.in_room()) << "its players stay for the end screen";
    Peer back("Drop003");
    connect(back, shard.address());
    ASSERT_TRUE(back.client.resume("Zone2_2000", token).is_ok());
    ASSERT_TRUE(settle({&back}, [&] { return has(back, EventKind::JoinFailed); }));
    EXPECT_EQ(back.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::Ended) << "a return learns the match is over";

    Peer fresh("Fresh003");
    connect(fresh, shard.address());
    ASSERT_TRUE(fresh.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&fresh}, [&] { return has(fresh, EventKind::RoomListUpdate); }));
    EXPECT_EQ(last_report(fresh, "Zone2_2000"), nullptr) << "a new lobby member never sees the ended room";
}

TEST(RoomDrain, ADrainTellsTheRoomsTakesNoOneNewAndStopsAfterItsTime) {
    rooms::ServiceOptions o = Shard::defaults();
    o.drain_s = 1.0;
    Shard shard(o);
    Peer a("Ana007"), late("Late002");
    connect(a, shard.address());
    connect(late, shard.address());
    enter(a, "Zone7_1000");
    shard.service().drain();
    EXPECT_TRUE(shard.service().draining());
    ASSERT_TRUE(settle({&a}, [&] { return has(a, EventKind::Refused); }));
    EXPECT_NE(a.of(EventKind::Refused)[0]->reason.find("shutting down"), std::string::npos);
    ASSERT_TRUE(late.client.join_or_create("Zone7_1000").is_ok());
    ASSERT_TRUE(settle({&late}, [&] { return has(late, EventKind::JoinFailed); }));
    EXPECT_EQ(late.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::Draining);
    // a stays in his room; the drain time runs out and the shard closes.
    ASSERT_TRUE(settle({&a}, [&] { return has(a, EventKind::Disconnected); }));
    EXPECT_EQ(a.of(EventKind::Disconnected)[0]->cause, net::DisconnectCause::ServerShutdown);
}

}  // namespace
}  // namespace aranea::test
