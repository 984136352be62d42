// The relay tick: what one tick owes a receiver leaves in one datagram, in order; a record
// waits one tick at most; rooms tick at phases spread over the period; a game client sends
// just before its room's tick.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "platform/net/room_fixture.h"
#include "server/rooms/raw_peer.h"
#include "server/rooms/tick_relay.h"

namespace aranea::test {
namespace {

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;
using net::Target;

rooms::ServiceOptions ticking(double hz) {
    rooms::ServiceOptions o = Shard::defaults();
    o.tick_hz = hz;
    return o;
}

TEST(TickSchedule, SpreadsRoomsOverThePeriodAndTicksEachOnceAPeriod) {
    rooms::TickSchedule s(10);
    const int kRooms = 40;
    for (int i = 0; i < kRooms; ++i) s.add(std::uint64_t(i), 0.0);
    std::vector<double> phases;
    for (int i = 0; i < kRooms; ++i) phases.push_back(s.next_tick(std::uint64_t(i)));
    std::sort(phases.begin(), phases.end());
    for (double p : phases) { EXPECT_GE(p, 0.0); EXPECT_LT(p, 0.1); }
    double widest = phases.front() + 0.1 - phases.back();
    for (std::size_t i = 1; i < phases.size(); ++i) widest = std::max(widest, phases[i] - phases[i - 1]);
    EXPECT_LT(widest, 3 * 0.1 / kRooms) << "no gap in the period is far wider than an even share";

    // Ten periods: each room once a period, never twice.
    std::vector<int> ticks(kRooms, 0);
    std::vector<std::uint64_t> due;
    for (double t = 0; t < 1.0 - 1e-9; t += 0.001) {
        s.take_due(t, &due);
        for (auto r : due) ++ticks[r];
    }
    for (int i = 0; i < kRooms; ++i) EXPECT_EQ(ticks[std::size_t(i)], 10) << "room " << i;

    // A loop that stalled three periods ticks the room once and keeps its phase.
    double phase = std::fmod(s.next_tick(7), 0.1);
    s.take_due(1.35, &due);
    EXPECT_EQ(std::count(due.begin(), due.end(), 7u), 1);
    EXPECT_NEAR(std::fmod(s.next_tick(7), 0.1), phase, 1e-9);
    EXPECT_GT(s.next_tick(7), 1.35);
    s.remove(7);
    s.take_due(3.0, &due);
    EXPECT_EQ(std::count(due.begin(), due.end(), 7u), 0) << "a removed room ticks no more";
}

TEST(TickRelay, WhatOneTickOwesAReceiverLeavesInOneDatagramInOrderAndWaitsOneTickAtMost) {
    // A long tick, so a burst of sends surely falls inside one.
    Shard shard(ticking(2));
    RawPeer a(shard.address()), b(shard.address()), c(shard.address());
    ASSERT_TRUE(a.enter("Ana007", "Zone1_1000"));
    ASSERT_TRUE(b.enter("Bob002", "Zone1_1000"));
    ASSERT_TRUE(c.enter("Cid003", "Zone1_1000"));
    int view = a.actor() * rules::kViewsPerActor + 1;
    a.send(RawPeer::instantiate(view, "Jugador1", false));
    auto pump_all = [&](int ms) { for (int i = 0; i < ms / 10; ++i) { a.pump(3); b.pump(3); c.pump(4); } };
    for (int i = 0; i < 200 && c.of(w::Body::ObjectCreated).empty(); ++i) pump_all(10);
    ASSERT_EQ(c.of(w::Body::ObjectCreated).size(), 1u);

    // Right after a tick (the object's creation came with one), a burst from two senders.
    for (std::uint32_t seq = 1; seq <= 4; ++seq) a.send(RawPeer::stream(view, seq), false, rules::kStreamChannel);
    for (int i = 1; i <= 3; ++i) b.send(RawPeer::call(1, "RPC_serie", std::uint8_t(Target::All), 0, i));
    for (int i = 0; i < 300 && (c.of(w::Body::Stream).size() < 4 || c.of(w::Body::Call).size() < 3); ++i) pump_all(10);
    auto streams = c.of(w::Body::Stream);
    auto calls = c.of(w::Body::Call);
    ASSERT_EQ(streams.size(), 4u);
    ASSERT_EQ(calls.size(), 3u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(streams[i]->body_as_Stream()->seq(), i + 1) << "records keep their order";
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(calls[i]->body_as_Call()->args()->Get(0)->i(), int(i) + 1) << "calls keep their order";
    auto ds = c.datagrams_of(w::Body::Stream), dc = c.datagrams_of(w::Body::Call);
    for (auto d : ds) EXPECT_EQ(d, ds[0]) << "every record of the tick in one datagram";
    for (auto d : dc) EXPECT_EQ(d, ds[0]) << "and the calls with them";

    // Sent just after that tick: the record and a ping leave together at the next one, and the
    // ping's answer says it waited less than a tick.
    a.send(RawPeer::stream(view, 5), false, rules::kStreamChannel);
    c.send(RawPeer::ping(1.0), false, rules::kStreamChannel);
    for (int i = 0; i < 300 && (c.of(w::Body::Stream).size() < 5 || c.of(w::Body::Pong).empty()); ++i) pump_all(10);
    ASSERT_EQ(c.of(w::Body::Stream).size(), 5u);
    ASSERT_EQ(c.of(w::Body::Pong).size(), 1u);
    EXPECT_EQ(c.datagrams_of(w::Body::Stream).back(), c.datagrams_of(w::Body::Pong).back());
    EXPECT_GT(c.datagrams_of(w::Body::Stream).back(), ds[0]);
    auto* pong = c.of(w::Body::Pong)[0]->body_as_Pong();
    EXPECT_LT(pong->held(), 0.5) << "held at most one tick";
    // It names the room's next tick: within the period after the answer left.
    EXPECT_GT(pong->next_tick(), pong->server_time());
    EXPECT_LE(pong->next_tick() - pong->server_time(), 0.5 + 1e-9);
}

TEST(TickRelay, GameClientsSendTheirRecordsJustBeforeTheirRoomsTick) {
    // Three rooms, each at its own phase: a client sending at a moment of its own would land
    // in the window below by chance one time in five, all three about once in a hundred.
    Shard shard(ticking(10));
    const int kRooms = 3;
    std::vector<std::unique_ptr<Peer>> players;
    std::vector<std::unique_ptr<RawPeer>> watchers;
    std::vector<Peer*> all;
    for (int k = 0; k < kRooms; ++k) {
        std::string room = "Zone1_100" + std::to_string(k);
        players.push_back(std::make_unique<Peer>("Ana00" + std::to_string(k)));
        connect(*players.back(), shard.address());
        enter(*players.back(), room);
        auto view = players.back()->client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
        ASSERT_TRUE(view.is_ok());
        players.back()->client.set_stream_writer(*view, [](net::StreamWriter& sw) { sw.write(1.0f); });
        watchers.push_back(std::make_unique<RawPeer>(shard.address()));
        ASSERT_TRUE(watchers.back()->enter("Cid00" + std::to_string(k), room));
        all.push_back(players.back().get());
    }
    auto pump = [&](double seconds, const std::function<bool()>& done) {
        return settle(all, [&] { for (auto& c : watchers) c->pump(1); return done(); }, seconds);
    };
    // Two clock syncs (a client with traffic flowing syncs every few seconds): from then on
    // each client keeps to its room's phase.
    (void)pump(6.5, [] { return false; });
    std::vector<std::size_t> before;
    for (auto& c : watchers) {
        before.push_back(c->of(w::Body::Stream).size());
        c->send(RawPeer::ping(0.0), false, rules::kStreamChannel);
    }
    ASSERT_TRUE(pump(10, [&] {
        for (int k = 0; k < kRooms; ++k)
            if (watchers[std::size_t(k)]->of(w::Body::Stream).size() < before[std::size_t(k)] + 15 ||
                watchers[std::size_t(k)]->of(w::Body::Pong).empty())
                return false;
        return true;
    }));
    for (int k = 0; k < kRooms; ++k) {
        RawPeer& c = *watchers[std::size_t(k)];
        double tick = c.of(w::Body::Pong).back()->body_as_Pong()->next_tick();
        auto streams = c.of(w::Body::Stream);
        int close = 0, counted = 0;
        for (std::size_t i = before[std::size_t(k)]; i < streams.size(); ++i) {
            // How long before one of the room's ticks the record was sent, on the shard's clock.
            double ahead = std::fmod(tick - streams[i]->body_as_Stream()->send_time(), 0.1);
            if (ahead < 0) ahead += 0.1;
            ++counted;
            close += ahead >= 0.010 && ahead < 0.030;
        }
        EXPECT_GE(close, counted * 8 / 10) << "room " << k << ": " << close << " of " << counted
                                           << " records sent 10-30 ms before a tick";
    }
}

}  // namespace
}  // namespace aranea::test
