// aranea-rooms as a program: options, two games playing through it, figures, the operator's
// endpoint, a drain and a clean stop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/net/room_fixture.h"
#include "server/rooms/program.h"

namespace aranea::test {
namespace {

using net::EventKind;

// Cuts HOST:PORT out of the program's own line: skips the 13 characters of "listening on " and
// ends at the next space, or at the end of the line. Returns an empty string when no such line
// came, so callers check before connecting.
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

struct HttpReply { int status = 0; std::string body; };

// One plain GET over loopback; status 0 when nothing answered.
HttpReply http_get(const std::string& address, const std::string& path) {
    HttpReply out;
    auto c = address.rfind(':');
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(std::uint16_t(std::stoi(address.substr(c + 1))));
    inet_pton(AF_INET, address.substr(0, c).c_str(), &sin.sin_addr);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0) {
        std::string req = "GET " + path + " HTTP/1.0\r\nHost: x\r\n\r\n";
        if (::send(fd, req.data(), req.size(), 0) == ssize_t(req.size())) {
            std::string all;
            char buf[4096];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) all.append(buf, std::size_t(n));
            if (all.rfind("HTTP/1.", 0) == 0 && all.size() > 12) out.status = std::atoi(all.c_str() + 9);
            auto body = all.find("\r\n\r\n");
            if (body != std::string::npos) out.body = all.substr(body + 4);
        }
    }
    ::close(fd);
    return out;
}

// A temporary folder that goes with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/aranea-rooms-test.XXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

TEST(RoomsProgram, OperatorsSeeHealthAndMetricsAndATermDrainsTheRooms) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::string config = (dir.path / "rooms.json").string();
    std::ofstream(config) << R"({"listen": "127.0.0.1:0", "admin": "127.0.0.1:0", "stats-interval": 0, "drain-s": 60})";
    Program shard(ARANEA_ROOMS_EXE, {"--config", config});
    ASSERT_TRUE(shard.started());
    std::string address = listening_address(shard);
    ASSERT_FALSE(address.empty());
    std::string line = shard.wait_line("admin on ");
    ASSERT_FALSE(line.empty());
    std::string admin = line.substr(line.find("admin on ") + 9);

    HttpReply health = http_get(admin, "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "serving\n");
    EXPECT_EQ(http_get(admin, "/nothing").status, 404);

    Peer a("Ana007"), b("Bob002");
    connect(a, address);
    connect(b, address);
    enter(a, "Zone1_1000");
    enter(b, "Zone1_1000");
    ASSERT_TRUE(b.client.request_master(b.client.local_actor()).is_ok());  // refused: no grant
    ASSERT_TRUE(settle({&b}, [&] { return has(b, EventKind::Refused); }));
    // The figures refresh once a second.
    HttpReply metrics;
    ASSERT_TRUE(settle({&a, &b}, [&] {
        metrics = http_get(admin, "/metrics");
        return metrics.body.find("\naranea_rooms_players 2\n") != std::string::npos &&
               metrics.body.find("reason=\"master claim\"} 1") != std::string::npos;
    })) << metrics.body;
    EXPECT_EQ(metrics.status, 200);
    for (const char* name : {"aranea_rooms_rooms 1", "# TYPE aranea_rooms_datagrams_in_total counter",
                             "aranea_rooms_datagrams_out_total", "aranea_rooms_datagrams_dropped_total",
                             "aranea_rooms_kicks_total", "aranea_rooms_draining 0"})
        EXPECT_NE(metrics.body.find(name), std::string::npos) << name;

    // A TERM drains: the rooms are told and play on, no one new gets in, health says so.
    shard.signal(SIGTERM);
    ASSERT_TRUE(settle({&a, &b}, [&] { return has(a, EventKind::Refused) && b.of(EventKind::Refused).size() > 1; }));
    EXPECT_EQ(http_get(admin, "/health").status, 503);
    Peer late("Cid003");
    connect(late, address);
    ASSERT_TRUE(late.client.join_or_create("Zone1_1001").is_ok());
    ASSERT_TRUE(settle({&late}, [&] { return has(late, EventKind::JoinFailed) || has(late, EventKind::CreateFailed); }));
    EXPECT_EQ(late.events.back().failure, net::JoinFailure::Draining);
    EXPECT_TRUE(a.client.in_room());

    // Once the last player has left, the shard stops by itself.
    for (Peer* p : {&a, &b}) ASSERT_TRUE(p->client.leave_room().is_ok());
    EXPECT_EQ(shard.wait_exit(10), 0);
    EXPECT_FALSE(shard.wait_line("stopped", 1).empty());
}

TEST(RoomsProgram, HelpNamesEveryLimitWithItsDefaultAndUnit) {
    Program p(ARANEA_ROOMS_EXE, {"--help"});
    EXPECT_EQ(p.wait_exit(), 0);
    std::string all;
    for (auto& l : p.lines()) all += l + "\n";
    for (const char* want : {"--peer-silence-ms N", "(default 3000 ms)", "--seat-hold-s N", "(default 60 s)",
                             "--drain-s N", "--admin TEXT", "--config FILE", "--max-connections N",
                             "--max-message-bytes N", "(default 4096 bytes)"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
}

TEST(RoomsProgram, BadOptionsEndWithAReasonAndAFailingStatus) {
    struct Case { std::vector<std::string> args; const char* says; int status; };
    const Case cases[] = {
        {{"--bogus", "1"}, "unknown option", 2},
        {{"--max-connections", "many"}, "needs a number", 2},
        {{"--listen"}, "needs a value", 2},
        {{"--listen", "nowhere"}, "HOST:PORT", 1},
        {{"--listen", "127.0.0.1:0", "--lobby", "redis://127.0.0.1:1"}, "cannot reach the lobby", 1},
        {{"--config", "/nonexistent/rooms.json"}, "cannot read", 2},
        {{"--listen", "127.0.0.1:0", "--admin", "somewhere"}, "HOST:PORT", 1},
    };
    for (const Case& c : cases) {
        Program p(ARANEA_ROOMS_EXE, c.args);
        EXPECT_EQ(p.wait_exit(), c.status) << c.says;
        EXPECT_FALSE(p.wait_line(c.says, 1).empty()) << c.says;
    }
}

}  // namespace
}  // namespace aranea::test
