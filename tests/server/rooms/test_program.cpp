// aranea-rooms as a program: options, two games playing through it, figures, a clean stop.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/net/room_fixture.h"
#include "server/rooms/program.h"

namespace aranea::test {
namespace {

using net::EventKind;

std::string listening_address(Program& p) {
    std::string line = p.wait_line("listening on ");
    if (line.empty()) return {};
    std::string rest = line.substr(line.find("listening on ") + 13);
    return rest.substr(0, rest.find(' '));
}

TEST(RoomsProgram, TwoGamesPlayThroughItAndItStopsCleanlyOnTheSecondTerm) {
    Program shard(ARANEA_ROOMS_EXE, {"--listen", "127.0.0.1:0", "--stats-interval", "0"});
    ASSERT_TRUE(shard.started());
    std::string address = listening_address(shard);
    ASSERT_FALSE(address.empty());
    Peer a("Ana007"), b("Bob002");
    connect(a, address);
    connect(b, address);
    enter(a, "Zone1_1000");
    enter(b, "Zone1_1000");
    ASSERT_TRUE(a.client.call(1, "RPC_trofeo", net::Target::AllBuffered, {std::int32_t(3)}).is_ok());
    ASSERT_TRUE(settle({&a, &b}, [&] { return !b.calls().empty(); }));
    EXPECT_EQ(b.calls()[0], "RPC_trofeo:3");

    // The figures line, on request. The loop refreshes its figures once a second.
    std::string stats;
    ASSERT_TRUE(settle({&a, &b}, [&] {
        shard.signal(SIGUSR1);
        stats = shard.wait_line("players=2", 0.3);
        return !stats.empty();
    }));
    EXPECT_NE(stats.find("rooms=1"), std::string::npos) << stats;
    EXPECT_NE(stats.find("messages_per_s="), std::string::npos) << stats;
    EXPECT_NE(stats.find("bytes_in_per_s="), std::string::npos) << stats;
    EXPECT_EQ(stats.find("datagrams_in_per_s=0 "), std::string::npos) << "two players in play move datagrams: " << stats;

    // The first SIGTERM drains: the rooms are told and play on; the second stops at once.
    shard.signal(SIGTERM);
    ASSERT_TRUE(settle({&a, &b}, [&] { return has(a, EventKind::Refused) && has(b, EventKind::Refused); }));
    EXPECT_NE(a.of(EventKind::Refused)[0]->reason.find("shutting down"), std::string::npos);
    EXPECT_FALSE(has(a, EventKind::Disconnected));
    shard.signal(SIGTERM);
    ASSERT_TRUE(settle({&a, &b}, [&] { return has(a, EventKind::Disconnected) && has(b, EventKind::Disconnected); }));
    EXPECT_EQ(a.of(EventKind::Disconnected)[0]->cause, net::DisconnectCause::ServerShutdown);
    EXPECT_EQ(shard.wait_exit(), 0);
    EXPECT_FALSE(shard.wait_line("stopped", 1).empty());
}

TEST(RoomsProgram, BadOptionsEndWithAReasonAndAFailingStatus) {
    struct Case { std::vector<std::string> args; const char* says; int status; };
    const Case cases[] = {
        {{"--bogus", "1"}, "unknown option", 2},
        {{"--max-connections", "many"}, "needs a number", 2},
        {{"--listen"}, "needs a value", 2},
        {{"--listen", "nowhere"}, "HOST:PORT", 1},
        {{"--listen", "127.0.0.1:0", "--lobby", "redis://127.0.0.1:1"}, "cannot reach the lobby", 1},
    };
    for (const Case& c : cases) {
        Program p(ARANEA_ROOMS_EXE, c.args);
        EXPECT_EQ(p.wait_exit(), c.status) << c.says;
        EXPECT_FALSE(p.wait_line(c.says, 1).empty()) << c.says;
    }
}

}  // namespace
}  // namespace aranea::test
