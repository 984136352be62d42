// The load tool against one shard and against two sharing a lobby: every simulated player gets
// a seat and the summary line carries the figures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "server/rooms/program.h"

namespace aranea::test {
namespace {

std::string address_of(Program& shard) {
    std::string line = shard.wait_line("listening on ");
    if (line.empty()) return {};
    std::string rest = line.substr(line.find("listening on ") + 13);
    return rest.substr(0, rest.find(' '));
}

// Reads the whole number after "key=": for "players=30 refused=0" and "players" it gives 30. A
// missing key gives -1, which cannot pass for a real zero.
long field(const std::string& line, const std::string& key) {
    auto at = line.find(key + "=");
    return at == std::string::npos ? -1 : std::atol(line.c_str() + at + key.size() + 1);
}

TEST(RoomsLoadTool, SeatsEveryPlayerOnOneShardAndReportsTheFigures) {
    // Port 0 lets the system pick a free one, so the real address has to be read from the output.
    Program shard(ARANEA_ROOMS_EXE, {"--listen", "127.0.0.1:0", "--stats-interval", "0"});
    std::string address = address_of(shard);
    ASSERT_FALSE(address.empty());
    Program load(ARANEA_ROOMS_LOAD_EXE, {"--server", address, "--players", "30", "--seconds", "1", "--threads", "2"});
    // The tool has ended by the time its lines are searched, so one second is enough for each
    // search below.
    ASSERT_EQ(load.wait_exit(60), 0);
    std::string summary = load.wait_line("players=", 1);
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(field(summary, "players"), 30) << summary;
    EXPECT_NE(summary.find("p99_ms="), std::string::npos);
    EXPECT_EQ(field(summary, "refused"), 0) << summary;
    EXPECT_FALSE(load.wait_line("memory", 1).empty()) << "the shard on this machine is found and measured";
}

TEST(RoomsLoadTool, SeatsACrowdThatKnocksAllAtOnce) {
    // Far more links in one pass than the shard keeps free slots open for.
    Program shard(ARANEA_ROOMS_EXE, {"--listen", "127.0.0.1:0", "--stats-interval", "0"});
    std::string address = address_of(shard);
    ASSERT_FALSE(address.empty());
    // The rate is far above the number of players, so pacing does not spread the connections out.
    Program load(ARANEA_ROOMS_LOAD_EXE, {"--server", address, "--players", "600", "--seconds", "1", "--threads", "2",
                                         "--connect-rate", "1000000"});
    ASSERT_EQ(load.wait_exit(90), 0);
    std::string summary = load.wait_line("players=", 1);
    EXPECT_EQ(field(summary, "players"), 600) << summary;
    EXPECT_EQ(field(summary, "refused"), 0) << summary;
}

TEST(RoomsLoadTool, ForgedClaimsBesideHonestRoomsAreAllRefusedAndEndNoRoom) {
    Program shard(ARANEA_ROOMS_EXE, {"--listen", "127.0.0.1:0", "--stats-interval", "0"});
    std::string address = address_of(shard);
    ASSERT_FALSE(address.empty());
    Program load(ARANEA_ROOMS_LOAD_EXE, {"--server", address, "--players", "30", "--seconds", "3", "--threads", "2",
                                         "--hostile", "claims", "--hostile-count", "120"});
    ASSERT_EQ(load.wait_exit(60), 0);
    std::string claims = load.wait_line("claims: ", 1);
    ASSERT_FALSE(claims.empty());
    EXPECT_GE(field(claims, "forged"), 60) << claims;
    EXPECT_EQ(field(claims, "refused"), field(claims, "forged")) << claims;
    EXPECT_EQ(field(claims, "leaked"), 0) << "no forgery reached the master: " << claims;
    EXPECT_EQ(field(claims, "kicked"), 0) << claims;
    EXPECT_EQ(field(claims, "room_ended"), 0) << claims;
    EXPECT_EQ(field(claims, "rejoined"), 1) << "the room still takes players: " << claims;
    std::string summary = load.wait_line("players=", 1);
    EXPECT_EQ(field(summary, "players"), 30) << summary;
    EXPECT_EQ(field(summary, "lost"), 0) << "the honest rooms played on: " << summary;
}

TEST(RoomsLoadTool, SeatsEveryPlayerAcrossTwoShardsSharingALobby) {
    const char* redis = std::getenv("ARANEA_TEST_REDIS");
    if (!redis) GTEST_SKIP() << "ARANEA_TEST_REDIS is not set (scripts/test starts a redis-server)";
    // Both shards get the same lobby address, which is what joins them.
    Program one(ARANEA_ROOMS_EXE, {"--listen", "127.0.0.1:0", "--stats-interval", "0", "--lobby", redis});
    Program two(ARANEA_ROOMS_EXE, {"--listen", "127.0.0.1:0", "--stats-interval", "0", "--lobby", redis});
    std::string a = address_of(one), b = address_of(two);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // A game version of its own keeps these rooms apart from any other test's in the same Redis.
    std::string version = "ld" + std::to_string(getpid() % 100000);
    // The players are given both addresses, separated by a comma.
    Program load(ARANEA_ROOMS_LOAD_EXE, {"--server", a + "," + b, "--players", "30", "--seconds", "1", "--threads", "2",
                                         "--version", version});
    ASSERT_EQ(load.wait_exit(60), 0);
    std::string summary = load.wait_line("players=", 1);
    EXPECT_EQ(field(summary, "players"), 30) << summary;
    // The count follows the first bracket. If the line never came, find gives npos, adding 1 wraps
    // to 0, and the empty string reads as 0, so the check fails cleanly.
    std::string ramp = load.wait_line("redirects", 1);
    EXPECT_GT(std::atol(ramp.c_str() + ramp.find('(') + 1), 0) << "half the players were sent to their room's shard";
}

}  // namespace
}  // namespace aranea::test
