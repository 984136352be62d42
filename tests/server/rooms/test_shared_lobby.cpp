// Shards sharing one lobby through a real Redis: rooms listed everywhere, joins redirected to
// the room's shard, names claimed once, a dead shard's rooms gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/net/room_fixture.h"
#include "server/rooms/program.h"
#include "server/rooms/redis_support.h"
#include "server/rooms/shared_lobby.h"

namespace aranea::test {
namespace {

using net::EventKind;

// Tests share one Redis: each plays under a game version of its own so their rooms never meet.
std::string own_version() {
    // The counter separates calls within one process and the pid separates processes running side
    // by side: pid 123456 gives "t23456_1", then "t23456_2".
    static int n = 0;
    return "t" + std::to_string(getpid() % 100000) + "_" + std::to_string(++n);
}

rooms::ServiceOptions shard_options() {
    rooms::ServiceOptions o = Shard::defaults();
    o.lobby_url = suite_redis_url();
    o.registry_ttl_s = 2;
    return o;
}

const net::RoomInfo* reported(const Peer& p, const std::string& name) {
    const net::RoomInfo* last = nullptr;
    for (auto* e : p.of(EventKind::RoomListUpdate))
        for (auto& r : e->rooms) if (r.name == name) last = &r;
    return last;
}

TEST(SharedLobby, ARoomMadeOnOneShardIsListedAndJoinedThroughTheOther) {
    ARANEA_NEED_REDIS();
    Shard one(shard_options()), two(shard_options());
    std::string v = own_version();
    Peer a("Ana007"), b("Bob002"), watcher("Eva001");
    connect(a, one.address(), v);
    connect(b, two.address(), v);
    connect(watcher, two.address(), v);
    ASSERT_TRUE(watcher.client.join_lobby().is_ok());
    enter(a, "Zone1_1000");
    ASSERT_TRUE(settle({&watcher, &a}, [&] { return reported(watcher, "Zone1_1000") != nullptr; }));
    EXPECT_EQ(reported(watcher, "Zone1_1000")->players, 1);

    enter(b, "Zone1_1000");  // asked of shard two, held by shard one: followed without a word
    ASSERT_EQ(b.client.players().size(), 2u);
    EXPECT_EQ(b.client.players()[0].nickname, "Ana007");
    EXPECT_FALSE(has(b, EventKind::Disconnected));
    ASSERT_TRUE(settle({&a, &watcher, &b}, [&] {
        auto* r = reported(watcher, "Zone1_1000");
        return has(a, EventKind::PlayerEntered) && r && r->players == 2;
    }));
    ASSERT_TRUE(b.client.call(1, "RPC_serie", net::Target::OthersBuffered, {std::int32_t(5)}).is_ok());
    ASSERT_TRUE(settle({&a, &b}, [&] { return !a.calls().empty(); }));
    EXPECT_EQ(a.calls()[0], "RPC_serie:5");
}

// What Redis holds of one shard's room, as another shard reads it.
const rooms::SharedRoom* in_redis(std::vector<rooms::SharedRoom>* all, const std::string& version, const std::string& name) {
    auto lobby = rooms::SharedLobby::open(suite_redis_url(), "127.0.0.1:3", 2);
    all->clear();
    if (!lobby || !lobby.value()->snapshot(all)) return nullptr;
    for (auto& r : *all) if (r.version == version && r.name == name) return &r;
    return nullptr;
}

TEST(SharedLobby, ARoomsStateAndPlayTimeReachTheOtherShardsLobby) {
    ARANEA_NEED_REDIS();
    Shard one(shard_options()), two(shard_options());
    std::string v = own_version();
    Peer a("Ana007"), b("Bob002"), watcher("Eva001");
    connect(a, one.address(), v);
    connect(b, two.address(), v);
    connect(watcher, two.address(), v);
    ASSERT_TRUE(watcher.client.join_lobby().is_ok());
    enter(a, "Zone3_1000");
    ASSERT_TRUE(settle({&watcher, &a}, [&] { return reported(watcher, "Zone3_1000") != nullptr; }));
    EXPECT_EQ(reported(watcher, "Zone3_1000")->state, net::RoomState::Waiting);
    std::vector<rooms::SharedRoom> all;
    const rooms::SharedRoom* entry = in_redis(&all, v, "Zone3_1000");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->state, std::uint8_t(net::RoomState::Waiting));

    // The master's trophy slot opens the match: the other shard's lobby hears it.
    ASSERT_TRUE(a.client.call(1, "RPC_trofeo", net::Target::AllBuffered, {std::int32_t(1)}).is_ok());
    ASSERT_TRUE(settle({&a, &watcher}, [&] {
        auto* r = reported(watcher, "Zone3_1000");
        return r && r->state == net::RoomState::Playing;
    })) << "the other shard's lobby never saw the match start";
    settle({&a, &watcher}, [] { return false; }, 1.5);
    entry = in_redis(&all, v, "Zone3_1000");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->state, std::uint8_t(net::RoomState::Playing));
    EXPECT_GT(entry->seconds_played, 0.5) << "the registry's refresh carries the time played";

    // A change brings the time played along to the other shard's lobby.
    enter(b, "Zone3_1000");
    ASSERT_TRUE(settle({&a, &b, &watcher}, [&] {
        auto* r = reported(watcher, "Zone3_1000");
        return r && r->players == 2;
    }));
    EXPECT_EQ(reported(watcher, "Zone3_1000")->state, net::RoomState::Playing);
    EXPECT_GT(reported(watcher, "Zone3_1000")->seconds_played, 1.0);

    // The end takes it off every lobby.
    ASSERT_TRUE(a.client.call(1, "RPC_juegoterminado", net::Target::AllBuffered, {std::string("Ana007"), std::int32_t(2)}).is_ok());
    ASSERT_TRUE(settle({&a, &b, &watcher}, [&] {
        auto* r = reported(watcher, "Zone3_1000");
        return r && r->removed;
    })) << "an ended room stays listed on the other shard";
    Peer fresh("Fresh003");
    connect(fresh, two.address(), v);
    ASSERT_TRUE(fresh.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&fresh}, [&] { return has(fresh, EventKind::RoomListUpdate); }));
    EXPECT_EQ(reported(fresh, "Zone3_1000"), nullptr) << "a new lobby member on the other shard sees the ended room";
}

TEST(SharedLobby, TwoShardsCreatingOneNameAtOnceEndInOneRoom) {
    ARANEA_NEED_REDIS();
    Shard one(shard_options()), two(shard_options());
    std::string v = own_version();
    for (const char* name : {"Zone2_1000", "Zone2_1001", "Zone2_1002", "Zone2_1003"}) {
        Peer a("Ana007"), b("Bob002");
        connect(a, one.address(), v);
        connect(b, two.address(), v);
        ASSERT_TRUE(a.client.join_or_create(name).is_ok());
        ASSERT_TRUE(b.client.join_or_create(name).is_ok());
        ASSERT_TRUE(settle({&a, &b}, [&] { return a.client.players().size() == 2 && b.client.players().size() == 2; }))
            << name << ": the two players were split into two rooms";
        EXPECT_NE(a.client.local_actor(), b.client.local_actor());
    }
}

// Two joiners of one shard racing to make a room: the second, seated once the room exists,
// meets the same rules as any joiner of it (here: one name a room).
TEST(SharedLobby, AJoinerOfARoomMadeWhileItsClaimWasOutMeetsTheRoomsRules) {
    ARANEA_NEED_REDIS();
    Shard one(shard_options());
    std::string v = own_version();
    for (const char* name : {"Zone3_1000", "Zone3_1001", "Zone3_1002"}) {
        Peer a("Ana007"), twin("Ana007");
        connect(a, one.address(), v);
        connect(twin, one.address(), v);
        ASSERT_TRUE(a.client.join_or_create(name).is_ok());
        ASSERT_TRUE(twin.client.join_or_create(name).is_ok());
        ASSERT_TRUE(settle({&a, &twin}, [&] {
            return (a.client.in_room() || has(a, EventKind::JoinFailed)) &&
                   (twin.client.in_room() || has(twin, EventKind::JoinFailed));
        })) << name;
        EXPECT_NE(a.client.in_room(), twin.client.in_room()) << name << ": one name, one seat";
        Peer& refused = a.client.in_room() ? twin : a;
        ASSERT_FALSE(refused.of(EventKind::JoinFailed).empty());
        EXPECT_EQ(refused.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::NicknameTaken) << name;
    }
}

TEST(SharedLobby, AJoinSentToAShardThatNoLongerAnswersFailsAsGone) {
    ARANEA_NEED_REDIS();
    std::string v = own_version();
    // An entry left by a shard that died a moment ago: its time-to-live has not run out yet.
    std::string key = "aranea:room:" + v + ":Zone4_1000";
    std::string value = v + "\tZone4_1000\t127.0.0.1:9\t1\t3\t1\t0";
    ASSERT_EQ(std::system(("redis-cli -u " + suite_redis_url() + " SET " + key + " '" + value + "' EX 30 >/dev/null").c_str()), 0);
    Shard shard(shard_options());
    Peer a("Ana007");
    connect(a, shard.address(), v);
    ASSERT_TRUE(a.client.join_or_create("Zone4_1000").is_ok());
    ASSERT_TRUE(settle({&a}, [&] { return has(a, EventKind::Disconnected); }, 15));
    ASSERT_FALSE(a.of(EventKind::JoinFailed).empty());
    EXPECT_EQ(a.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::Gone);
    EXPECT_FALSE(a.client.in_room());
    EXPECT_EQ(std::system(("redis-cli -u " + suite_redis_url() + " DEL " + key + " >/dev/null").c_str()), 0);
}

TEST(SharedLobby, ShardsRideOutARedisRestart) {
    ARANEA_NEED_REDIS();
    OwnRedis redis;  // of this test's own, so it can be stopped and started again
    ASSERT_TRUE(redis.ready());
    rooms::ServiceOptions o = shard_options();
    o.lobby_url = redis.url();
    Shard one(o), two(o);
    std::string v = own_version();
    Peer a("Ana007"), b("Bob002"), watcher("Eva001");
    connect(a, one.address(), v);
    connect(b, one.address(), v);
    connect(watcher, two.address(), v);
    ASSERT_TRUE(watcher.client.join_lobby().is_ok());
    enter(a, "Zone5_1000");
    ASSERT_TRUE(settle({&watcher, &a}, [&] { return reported(watcher, "Zone5_1000") != nullptr; }));

    redis.stop();  // gone: the shards keep playing what they hold
    ASSERT_TRUE(a.client.call(1, "RPC_x", net::Target::All).is_ok());
    settle({&a, &watcher}, [] { return false; }, 1.5);
    EXPECT_FALSE(reported(watcher, "Zone5_1000")->removed) << "an unreachable Redis is not an empty lobby";

    ASSERT_TRUE(redis.restart());
    // Back: a room made now on shard one reaches shard two's lobby again.
    bool seen = settle({&watcher, &a, &b}, [&] {
        if (!b.client.in_room() && b.client.state() != net::ClientState::Joining) (void)b.client.join_or_create("Zone5_2000");
        auto* r = reported(watcher, "Zone5_2000");
        return r && !r->removed;
    }, 20);
    EXPECT_TRUE(seen) << "the shards did not find Redis again";
}

TEST(SharedLobby, AKilledShardsRoomsLeaveTheLobbyAndItsPlayersAreDisconnected) {
    ARANEA_NEED_REDIS();
    std::string v = own_version();
    Program dying(ARANEA_ROOMS_EXE, {"--listen", "127.0.0.1:0", "--lobby", suite_redis_url(), "--registry-ttl", "2",
                                     "--stats-interval", "0"});
    std::string line = dying.wait_line("listening on ");
    ASSERT_FALSE(line.empty());
    std::string rest = line.substr(line.find("listening on ") + 13);
    std::string address = rest.substr(0, rest.find(' '));
    Shard alive(shard_options());

    Peer a("Ana007"), watcher("Eva001");
    connect(a, address, v, 1500);
    connect(watcher, alive.address(), v);
    ASSERT_TRUE(watcher.client.join_lobby().is_ok());
    enter(a, "Zone3_1000");
    ASSERT_TRUE(settle({&watcher, &a}, [&] { return reported(watcher, "Zone3_1000") != nullptr; }));
    ASSERT_FALSE(reported(watcher, "Zone3_1000")->removed);

    dying.signal(SIGKILL);  // no goodbye, no clean-up: only the time-to-live tells
    ASSERT_TRUE(settle({&watcher, &a}, [&] {
        auto* r = reported(watcher, "Zone3_1000");
        return r && r->removed && has(a, EventKind::Disconnected);
    }, 20));
    EXPECT_EQ(a.of(EventKind::Disconnected)[0]->cause, net::DisconnectCause::Timeout);
}

}  // namespace
}  // namespace aranea::test
