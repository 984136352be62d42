// The connectivity check against real sockets on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "frame/check_internet.h"
#include "platform/core/config.h"
#include "platform/core/world.h"
#include "platform/http/client.h"

using namespace aranea;

namespace {

// Runs a small HTTP server on its own thread. The constructor returns only when the server is
// running, so a first request cannot arrive too early.
struct LocalServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    LocalServer() {
        server.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Three seconds is longer than both time-outs used below, 500 and 2000 ms.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            res.set_content("late", "text/plain");
        });
        // The system picks a free port, which avoids clashes between test runs.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        // The thread sits in the listen call until stop, so joining first would wait forever.
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

TEST(Connectivity, TheFlagFollowsTheLastCheck) {
    LocalServer s;
    auto& config = core::Config::current();
    config.set("connectivity_timeout_ms", "500");
    core::World w;
    struct Case { std::string url; bool expect; const char* why; };
    const Case cases[] = {
        {s.url("/ok"), true, "an answer"},
        {s.url("/missing"), false, "an error status"},
        {"http://127.0.0.1:9/", false, "nothing listening"},
        {s.url("/slow"), false, "slower than the time-out"},
        {"http://no-such-host.invalid/", false, "a name that does not resolve"},
    };
    auto* check = w.create("CheckInternet")->add<frame::CheckInternet>();
    // The good address comes first and sets the flag, so the failing check after it has to clear
    // it again.
    for (const Case& c : cases) {
        config.set("connectivity_url", c.url);
        check->Sinternet();
        EXPECT_EQ(check->siinternet, c.expect) << c.why;
    }
    // With no address of its own set, the check falls back to ranking_url followed by /health.
    config.set("connectivity_url", "");
    config.set("ranking_url", s.url(""));
    EXPECT_EQ(frame::CheckInternet::address(), s.url("/health")) << "the ranking service's probe by default";
    // The configuration is shared through Config::current(), so the address of this server must
    // not stay behind for later tests.
    config.set("ranking_url", "");
}

}  // namespace

namespace {

// The background check: the flag keeps its value while the answer is out, then follows it;
// a check whose component is gone before the answer changes nothing and does not crash.
TEST(Connectivity, TheBackgroundCheckAnswersInALaterPoll) {
    LocalServer s;
    auto& config = core::Config::current();
    config.set("connectivity_timeout_ms", "2000");
    core::World w;
    http::Client client(5000);
    auto* check = w.create("CheckInternet")->add<frame::CheckInternet>();
    struct Case { std::string path; bool expect; };
    // Good, bad, good makes the flag change in both directions.
    for (const Case& c : {Case{"/ok", true}, Case{"/missing", false}, Case{"/ok", true}}) {
        config.set("connectivity_url", s.url(c.path));
        const bool before = check->siinternet;
        check->start_check(client);
        EXPECT_TRUE(check->checking()) << c.path;
        // known() is empty while a check runs, although siinternet still shows the previous
        // answer.
        EXPECT_FALSE(check->known().has_value());
        EXPECT_EQ(check->siinternet, before) << "unchanged until the answer";
        // The answer is handed over inside poll(), so the loop must keep calling it; the limit of
        // 5000 rounds stops a lost answer from hanging the test.
        for (int i = 0; i < 5000 && check->checking(); ++i) {
            client.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(check->checking()) << c.path;
        EXPECT_EQ(check->known(), std::optional<bool>(c.expect)) << c.path;
    }
    config.set("connectivity_url", s.url("/slow"));
    check->start_check(client);
    // The component goes away while its request is still out. From here on the check pointer must
    // not be used, so the next loop watches the client instead.
    w.destroy(&check->object());
    w.tick(1.0f / 60.0f);
    for (int i = 0; i < 3000 && client.in_flight() > 0; ++i) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(client.in_flight(), 0u);
    config.set("connectivity_url", "");
}

}  // namespace
