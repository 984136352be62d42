// What travels inside a room: calls by target with buffering, networked objects, state streams.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/room_fixture.h"

namespace aranea::test {
namespace {

using net::EventKind;
using net::Target;

// The room tests send to this view without instantiating it first. Player views divide by 1000 to
// give their owner's actor number, so 1 falls outside the range of every actor numbered from 1 up.
constexpr net::ViewId kDirector = 1;  // a scene view every device shares

// Recorded calls read as method, colon, argument, so the prefix "RPC_ping" finds "RPC_ping:9"
// without the caller knowing the argument. The result keeps the input order and is empty when
// nothing matches.
std::vector<std::string> only(const std::vector<std::string>& all, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& s : all) if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
}

// One call per target is sent from b, then a marker call, and the three logs are compared with the
// table. The peer that receives nothing matters as much as the ones that do, which is why the
// marker is needed.
TEST(RoomCalls, EachTargetReachesItsDevicesAndTheSenderHandlesAllAtOnce) {
    Shard shard;
    Peer a("Ana007"), b("Bob002"), c("Cid003");
    for (Peer* p : {&a, &b, &c}) connect(*p, shard.address());
    enter(a, "Zone1_1000");
    enter(b, "Zone1_1000");
    enter(c, "Zone1_1000");
    // Targets resolve against who is in the room, so b must see all three players before it sends.
    ASSERT_TRUE(settle({&a, &b, &c}, [&] { return a.client.players().size() == 3 && b.client.players().size() == 3; }));
    // Events from joining are dropped here, so that what is recorded from now on comes from the
    // calls below.
    for (Peer* p : {&a, &b, &c}) p->forget();

    struct Case { Target target; int to; const char* name; bool a, b, c; };
    // b sends each; a is master; "to" names the player target (c).
    const Case cases[] = {
        {Target::All, 0, "all", true, true, true},
        {Target::AllBuffered, 0, "allbuf", true, true, true},
        {Target::OthersBuffered, 0, "othersbuf", true, false, true},
        {Target::MasterClient, 0, "master", true, false, false},
        {Target::Player, c.client.local_actor(), "one", false, false, true},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(b.client.call(kDirector, k.name, k.target, {std::int32_t(7)}, k.to).is_ok()) << k.name;
        if (k.target == Target::All || k.target == Target::AllBuffered) {
            // Nothing else is pending for b at this point, so the first polled event has to be the
            // call just made.
            auto now = b.client.poll();  // no round trip: the sender's own copy is there already
            ASSERT_FALSE(now.empty()) << k.name;
            EXPECT_EQ(now[0].method, k.name);
            // Polling takes the events out of the client, so they are put back in b's log by hand;
            // the check of b's column below would otherwise miss them.
            for (auto& e : now) b.events.push_back(std::move(e));
        }
    }
    // Sent last as a marker: with calls arriving in order, once a and c hold "end", an earlier
    // call they lack was not sent to them, rather than being merely late.
    ASSERT_TRUE(b.client.call(kDirector, "end", Target::All).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] {
        return !only(a.calls(), "end").empty() && !only(c.calls(), "end").empty();
    }));
    for (const Case& k : cases) {
        EXPECT_EQ(!only(a.calls(), k.name).empty(), k.a) << k.name << " at a";
        EXPECT_EQ(!only(b.calls(), k.name).empty(), k.b) << k.name << " at b";
        EXPECT_EQ(!only(c.calls(), k.name).empty(), k.c) << k.name << " at c";
    }
    for (auto* e : a.of(EventKind::CallReceived)) EXPECT_EQ(e->sender, b.client.local_actor());
}

TEST(RoomCalls, EveryArgumentKindArrivesIntact) {
    Shard shard;
    Peer a("Ana007"), b("Bob002");
    for (Peer* p : {&a, &b}) connect(*p, shard.address());
    enter(a, "Zone1_1000");
    enter(b, "Zone1_1000");
    // One value of each argument kind. The string holds a two-byte UTF-8 letter, and the fractions
    // (2.5, 0.5) are exact in binary, so plain equality can be used after the trip.
    std::vector<net::Arg> args = {std::int32_t(-5), 2.5f, true, std::string("Ana007 dice: hola \xc3\xb1"),
                                  glm::vec3(1, -2, 3), glm::quat(0.5f, 0.5f, -0.5f, 0.5f),
                                  net::PlayerRef{a.client.local_actor()}};
    ASSERT_TRUE(a.client.call(kDirector, "RPC_mix", Target::OthersBuffered, args).is_ok());
    ASSERT_TRUE(settle({&b}, [&] { return has(b, EventKind::CallReceived); }));
    EXPECT_EQ(b.of(EventKind::CallReceived)[0]->args, args);

    // Refused before sending: bad strings, unknown views, absent players.
    EXPECT_FALSE(a.client.call(kDirector, "RPC_chat", Target::OthersBuffered, {std::string("")}).is_ok());
    // The control character makes this string unacceptable, although it is not empty.
    EXPECT_FALSE(a.client.call(kDirector, "RPC_chat", Target::OthersBuffered, {std::string("a\x01")}).is_ok());
    EXPECT_FALSE(a.client.call(kDirector, "", Target::All).is_ok());
    // No object was instantiated under view 5000, so there is nothing to address.
    EXPECT_FALSE(a.client.call(5000, "RPC_x", Target::All).is_ok());
    // Only a and b are in the room, so actor 99 names nobody.
    EXPECT_FALSE(a.client.call(kDirector, "RPC_x", Target::Player, {}, 99).is_ok());
}

TEST(RoomCalls, LateJoinersReplayTheBufferedHistoryInOrderAndLeaversTakeTheirsAlong) {
    Shard shard;
    Peer a("Ana007"), b("Bob002"), late("Cid003"), later("Dan004");
    for (Peer* p : {&a, &b, &late, &later}) connect(*p, shard.address());
    enter(a, "Zone5_1000");
    ASSERT_TRUE(a.client.call(kDirector, "RPC_trofeo", Target::AllBuffered, {std::int32_t(4)}).is_ok());
    ASSERT_TRUE(a.client.call(kDirector, "RPC_tiempo", Target::AllBuffered, {std::int32_t(6)}).is_ok());
    auto soldier = a.client.instantiate("Jugador1", {0, 1, 0}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    auto spider = a.client.instantiate("Spider1", {5, 0, 5}, glm::quat(1, 0, 0, 0), net::Ownership::Room);
    ASSERT_TRUE(soldier.is_ok() && spider.is_ok());
    ASSERT_TRUE(a.client.call(*spider, "RPC_color", Target::AllBuffered, {std::int32_t(2)}).is_ok());
    ASSERT_TRUE(a.client.call(*soldier, "RPC_jugador_d", Target::AllBuffered, {std::int32_t(1)}).is_ok());
    enter(b, "Zone5_1000");
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(b.client.call(kDirector, "RPC_puntos", Target::AllBuffered, {std::string("Bob002"), std::int32_t(i)}).is_ok());
    ASSERT_TRUE(b.client.call(kDirector, "RPC_chat", Target::OthersBuffered, {std::string("[Bob]-1")}).is_ok());
    ASSERT_TRUE(b.client.call(kDirector, "RPC_ping", Target::All, {std::int32_t(9)}).is_ok());  // not kept
    ASSERT_TRUE(settle({&a}, [&] { return !only(a.calls(), "RPC_ping").empty(); }));

    enter(late, "Zone5_1000");
    ASSERT_TRUE(settle({&late}, [&] { return !only(late.calls(), "RPC_chat").empty(); }));
    std::vector<std::string> want = {"RPC_trofeo:4", "RPC_tiempo:6", "RPC_color:2", "RPC_jugador_d:1"};
    for (int i = 1; i <= 20; ++i) want.push_back("RPC_puntos:" + std::to_string(i));
    want.push_back("RPC_chat:[Bob]-1");
    EXPECT_EQ(late.calls(), want) << "the whole history, in sending order, nothing unbuffered";
    EXPECT_NE(late.client.object(*soldier), nullptr);
    EXPECT_NE(late.client.object(*spider), nullptr);
    EXPECT_EQ(late.client.object(*spider)->template_name, "Spider1");
    EXPECT_EQ(late.client.object(*soldier)->position, glm::vec3(0, 1, 0));

    // The creator leaves: its calls and its soldier go, the spider stays with the new master.
    ASSERT_TRUE(a.client.leave_room().is_ok());
    ASSERT_TRUE(settle({&b, &late}, [&] { return has(late, EventKind::PlayerLeft) && has(b, EventKind::PlayerLeft); }));
    EXPECT_EQ(late.client.object(*soldier), nullptr);
    ASSERT_FALSE(late.of(EventKind::ObjectDestroyed).empty());
    EXPECT_EQ(late.of(EventKind::ObjectDestroyed)[0]->object.template_name, "Jugador1");
    ASSERT_NE(late.client.object(*spider), nullptr);
    EXPECT_EQ(late.client.object(*spider)->owner, b.client.local_actor());

    enter(later, "Zone5_1000");
    ASSERT_TRUE(settle({&later}, [&] { return !only(later.calls(), "RPC_chat").empty(); }));
    std::vector<std::string> rest;
    for (int i = 1; i <= 20; ++i) rest.push_back("RPC_puntos:" + std::to_string(i));
    rest.push_back("RPC_chat:[Bob]-1");
    EXPECT_EQ(later.calls(), rest) << "neither trophy slot nor weather once their sender has left";
    EXPECT_EQ(later.client.objects().size(), 1u);
}

TEST(RoomObjects, OwnersDestroyAndOthersCannot) {
    Shard shard;
    Peer a("Ana007"), b("Bob002");
    for (Peer* p : {&a, &b}) connect(*p, shard.address());
    enter(a, "Zone1_1000");
    enter(b, "Zone1_1000");
    auto mine = b.client.instantiate("Jugador2", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    ASSERT_TRUE(mine.is_ok());
    // Integer division recovers the owner: actor 2, for example, would hold views 2000 to 2999.
    EXPECT_EQ(*mine / 1000, b.client.local_actor()) << "a player's views come from its own range";
    ASSERT_TRUE(settle({&a}, [&] { return a.client.object(*mine) != nullptr; }));
    EXPECT_EQ(a.client.object(*mine)->owner, b.client.local_actor());
    EXPECT_FALSE(a.client.destroy(*mine).is_ok());
    EXPECT_TRUE(b.client.destroy(*mine).is_ok());
    ASSERT_TRUE(settle({&a}, [&] { return a.client.object(*mine) == nullptr; }));
    // Exactly one event: the refused attempt by a left no trace, and the owner's destroy is
    // reported once.
    EXPECT_EQ(a.of(EventKind::ObjectDestroyed).size(), 1u);
    EXPECT_FALSE(b.client.call(*mine, "RPC_x", Target::All).is_ok()) << "a destroyed view takes no calls";
}

// Each record carries its own counter in three forms (x, integer, parity), so the receiver can
// check a record against itself as well as against the one before.
TEST(RoomStreams, RecordsArriveInOrderAtTheSendRateWithServerSendTimes) {
    Shard shard;
    Peer a("Ana007"), b("Bob002");
    for (Peer* p : {&a, &b}) connect(*p, shard.address());
    enter(a, "Zone1_1000");
    enter(b, "Zone1_1000");
    auto soldier = a.client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    ASSERT_TRUE(soldier.is_ok());
    int written = 0;
    a.client.set_send_rate(50);
    // The write order here is the record's layout; the reader below must take vector, quaternion,
    // integer and boolean in the same order.
    a.client.set_stream_writer(*soldier, [&](net::StreamWriter& w) {
        ++written;
        w.write(glm::vec3(float(written), 0, 0));
        w.write(glm::quat(1, 0, 0, 0));
        w.write(std::int32_t(written));
        w.write(written % 2 == 0);
    });
    // b may not stream a's soldier: its writer is never asked.
    int foreign = 0;
    b.client.set_stream_writer(*soldier, [&](net::StreamWriter&) { ++foreign; });
    ASSERT_TRUE(settle({&a, &b}, [&] { return b.of(EventKind::StreamReceived).size() >= 15; }));
    EXPECT_EQ(foreign, 0);
    double last_time = -1;
    int last_n = 0;
    for (auto* e : b.of(EventKind::StreamReceived)) {
        EXPECT_EQ(e->view, *soldier);
        EXPECT_EQ(e->sender, a.client.local_actor());
        net::StreamReader r(e->record);
        glm::vec3 pos = r.read_vec3();
        r.read_quat();
        int n = r.read_int();
        bool even = r.read_bool();
        ASSERT_FALSE(r.failed());
        EXPECT_TRUE(r.at_end());
        EXPECT_EQ(pos.x, float(n));
        EXPECT_EQ(even, n % 2 == 0);
        // Gaps are allowed, repeats and reversals are not: 1, 2, 4 passes, while 2, 1 fails. The
        // counter starts at 1, so the first record beats the initial 0.
        EXPECT_GT(n, last_n) << "a late record never follows a newer one";
        EXPECT_GT(e->send_time, last_time);
        EXPECT_LE(e->send_time, b.client.server_time() + 0.05);
        last_n = n;
        last_time = e->send_time;
    }
    // Reading in the wrong order is noticed, not a crash.
    net::StreamReader wrong(b.of(EventKind::StreamReceived)[0]->record);
    // The record begins with a vector, so asking for an integer first sets the failed state.
    wrong.read_int();
    EXPECT_TRUE(wrong.failed());
}

// The service and both clients use 1500 ms, and b stays unpolled for 2500 ms, a full second beyond
// it.
TEST(RoomStreams, APausedGameKeepsItsSeatPastThePeerTimeOut) {
    rooms::ServiceOptions o = Shard::defaults();
    o.peer_timeout_ms = 1500;
    Shard shard(o);
    Peer a("Ana007"), b("Bob002");
    for (Peer* p : {&a, &b}) connect(*p, shard.address(), net::kGameVersion, 1500);
    enter(a, "Zone1_1000");
    enter(b, "Zone1_1000");
    // b's game stops polling for longer than the time-out, as while paused; its link lives on.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < until) {
        // Only a is pumped, so it would record b's departure if the service dropped b during the
        // wait.
        a.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // b catches up before the checks, so that a disconnect waiting in its queue would be seen.
    b.pump();
    EXPECT_FALSE(has(a, EventKind::PlayerLeft));
    EXPECT_FALSE(has(b, EventKind::Disconnected));
    EXPECT_TRUE(b.client.in_room());
}

}  // namespace
}  // namespace aranea::test
