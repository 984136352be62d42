// A hung Redis never holds up the relay: with Redis stopped, records and joins of local rooms
// go on, and the lobby's changes made meanwhile reach Redis once it answers again.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/net/room_fixture.h"
#include "server/rooms/program.h"
#include "server/rooms/raw_peer.h"
#include "server/rooms/redis_support.h"
#include "server/rooms/shared_lobby.h"

namespace aranea::test {
namespace {

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;

TEST(RedisWorker, ARelayRunsOnWhileRedisIsStoppedAndTheLobbyCatchesUpAfter) {
    ARANEA_NEED_REDIS();
    OwnRedis redis;  // of this test's own, so it can be stopped
    ASSERT_TRUE(redis.ready());
    std::string url = redis.url();
    rooms::ServiceOptions o = Shard::defaults();
    o.lobby_url = url;
    o.registry_ttl_s = 30;  // the entry outlives the stop: what changes is its player count
    o.public_address = "127.0.0.1:1";  // a name of its own in the registry
    Shard shard(o);
    RawPeer a(shard.address()), b(shard.address()), c(shard.address());
    ASSERT_TRUE(a.enter("Ana007", "Zone1_1000"));
    ASSERT_TRUE(b.enter("Bob002", "Zone1_1000"));
    int view = a.actor() * rules::kViewsPerActor + 1;
    a.send(RawPeer::instantiate(view, "Jugador1", false));

    redis.signal(SIGSTOP);
    const std::uint32_t kRecords = 20;
    for (std::uint32_t seq = 1; seq <= kRecords; ++seq) {
        a.send(RawPeer::stream(view, seq), false, rules::kStreamChannel);
        a.pump(10);
        b.pump(10);
    }
    ASSERT_TRUE(c.enter("Cid003", "Zone1_1000")) << "a local room takes a player with Redis stopped";
    for (int i = 0; i < 100 && b.of(w::Body::Stream).size() < kRecords; ++i) { a.pump(5); b.pump(5); }
    EXPECT_EQ(b.of(w::Body::Stream).size(), kRecords) << "every record relayed while Redis hangs";
    redis.signal(SIGCONT);

    // The third player's arrival, published while Redis was stopped, reaches it now.
    auto lobby = rooms::SharedLobby::open(url, "127.0.0.1:2", 30);
    ASSERT_TRUE(lobby);
    int seen = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen != 3 && std::chrono::steady_clock::now() < until) {
        std::vector<rooms::SharedRoom> all;
        if (lobby.value()->snapshot(&all))
            for (auto& r : all) if (r.name == "Zone1_1000" && r.address == "127.0.0.1:1") seen = r.players;
        a.pump(20);
        b.pump(20);
        c.pump(20);
    }
    EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace aranea::test
