// Three games in network namespaces of their own, reaching the shard through a link with
// 100 ms +- 20 ms of delay each way and 5 % loss: reliable calls still arrive, in order;
// streams keep moving; a client cut off entirely is reported left after the peer time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "platform/net/room_fixture.h"
#include "support/faulty_net.h"

namespace aranea::test {
namespace {

using net::EventKind;

TEST(NetworkFaults, CallsArriveInOrderStreamsMoveAndACutOffClientIsReportedLeft) {
    if (auto why = FaultyNet::cannot_run(); !why.empty()) GTEST_SKIP() << why;
    FaultyNet net;
    if (!net.ready()) GTEST_SKIP() << net.why();

    constexpr int kTimeoutMs = 3000;
    rooms::ServiceOptions o = Shard::defaults();
    o.listen = FaultyNet::ip(0) + ":5055";
    o.peer_timeout_ms = kTimeoutMs;
    std::unique_ptr<rooms::RoomService> shard;
    ASSERT_TRUE(net.inside(0, [&] {
        shard = std::make_unique<rooms::RoomService>(o);
        auto s = shard->start();
        ASSERT_TRUE(s.is_ok()) << s.why();
    }));

    std::vector<std::unique_ptr<Peer>> peers;
    auto dial = [&](int i) {
        net::ClientSettings s;
        s.address = o.listen;
        s.nickname = peers[std::size_t(i - 1)]->nickname;
        s.peer_timeout_ms = kTimeoutMs;
        s.connect_timeout_ms = 10000;
        peers[std::size_t(i - 1)]->forget();
        return net.inside(i, [&] { ASSERT_TRUE(peers[std::size_t(i - 1)]->client.connect(s).is_ok()); });
    };
    for (int i = 1; i <= FaultyNet::kClients; ++i) {
        peers.push_back(std::make_unique<Peer>("Player" + std::to_string(i) + "00" + std::to_string(i)));
        ASSERT_TRUE(dial(i));
    }
    std::vector<Peer*> all;
    for (auto& p : peers) all.push_back(p.get());
    // A handshake can lose every try on a lossy, starved link; a player would simply try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        settle(all, [&] {
            for (Peer* p : all) if (!p->client.is_connected() && !has(*p, EventKind::Disconnected)) return false;
            return true;
        }, 25);
        for (int i = 1; i <= FaultyNet::kClients; ++i)
            if (!all[std::size_t(i - 1)]->client.is_connected() && has(*all[std::size_t(i - 1)], EventKind::Disconnected)) {
                ASSERT_TRUE(dial(i));
            }
    }
    ASSERT_TRUE(settle(all, [&] {
        for (Peer* p : all) if (!p->client.is_connected()) return false;
        return true;
    }, 20)) << "the clients did not reach the shard through the faulty link";
    for (Peer* p : all) {
        ASSERT_TRUE(p->client.join_or_create("Zone1_1000").is_ok());
        ASSERT_TRUE(settle(all, [&] { return p->client.in_room(); }, 20));
    }
    ASSERT_TRUE(settle(all, [&] {
        for (Peer* p : all) if (p->client.players().size() != 3) return false;
        return true;
    }, 20));

    // Each player streams its soldier and sends a numbered series of buffered calls.
    std::map<Peer*, net::ViewId> soldiers;
    for (Peer* p : all) {
        auto v = p->client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
        ASSERT_TRUE(v.is_ok());
        soldiers[p] = *v;
        int n = 0;
        p->client.set_stream_writer(*v, [n](net::StreamWriter& w) mutable { w.write(std::int32_t(++n)); });
    }
    constexpr int kCalls = 25;
    for (int k = 0; k < kCalls; ++k) {
        for (Peer* p : all)
            ASSERT_TRUE(p->client.call(1, "RPC_serie", net::Target::OthersBuffered, {std::int32_t(k)}).is_ok());
        settle(all, [] { return false; }, 0.04);
    }
    auto series_from = [](const Peer& p, int sender) {
        std::vector<int> got;
        for (auto* e : p.of(EventKind::CallReceived))
            if (e->sender == sender && e->method == "RPC_serie") got.push_back(std::get<std::int32_t>(e->args[0]));
        return got;
    };
    std::vector<int> want;
    for (int k = 0; k < kCalls; ++k) want.push_back(k);
    ASSERT_TRUE(settle(all, [&] {
        for (Peer* p : all)
            for (Peer* q : all)
                if (p != q && series_from(*p, q->client.local_actor()).size() < std::size_t(kCalls)) return false;
        return true;
    }, 30)) << "reliable calls were lost";
    for (Peer* p : all)
        for (Peer* q : all)
            if (p != q) {
                EXPECT_EQ(series_from(*p, q->client.local_actor()), want) << p->nickname << " from " << q->nickname;
            }
    ASSERT_TRUE(settle(all, [&] {
        for (Peer* p : all) {
            std::map<int, int> per_sender;
            for (auto* e : p->of(EventKind::StreamReceived)) per_sender[e->sender]++;
            if (per_sender.size() < 2 || per_sender.begin()->second < 10 || per_sender.rbegin()->second < 10) return false;
        }
        return true;
    }, 20)) << "streams stopped moving";

    // The third player's link goes dead: the others hear it left once its time-out has run.
    Peer* cut = all[2];
    int cut_actor = cut->client.local_actor();
    ASSERT_TRUE(net.partition(3));
    auto t0 = std::chrono::steady_clock::now();
    std::vector<Peer*> rest = {all[0], all[1]};
    ASSERT_TRUE(settle(rest, [&] {
        for (Peer* p : rest) {
            bool left = false;
            for (auto* e : p->of(EventKind::PlayerLeft)) left |= e->player.actor == cut_actor;
            if (!left) return false;
        }
        return true;
    }, kTimeoutMs / 1000.0 + 10)) << "a cut-off player was never reported left";
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("cut-off player reported left after %.1f s (peer time-out %.1f s)\n", took, kTimeoutMs / 1000.0);
    for (Peer* p : rest) EXPECT_EQ(p->client.players().size(), 2u);

    peers.clear();
    shard.reset();
}

}  // namespace
}  // namespace aranea::test
