// The blocking GET against real loopback peers.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/http/blocking_get.h"
#include "platform/http/encoding.h"
#include "platform/http/limits.h"
#include "platform/http/loopback.h"

namespace aranea::http {
namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A 404 or 503 is still a completed exchange: ok says that a response arrived, while succeeded()
// also looks at the status.
TEST(BlockingGet, ReturnsStatusAndBodyForEveryStatus) {
    test::LoopbackServer server;
    struct Case { const char* path; long status; const char* body; };
    for (const Case& c : {Case{"/text", 200, "hello"}, Case{"/missing", 404, "no such page"},
                          Case{"/busy", 503, "come back later"}}) {
        Response r = get_blocking(server.url(c.path), 5000);
        ASSERT_TRUE(r.ok) << c.path << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        // Of the three cases only the 200 may count as succeeded; the other two have ok true and
        // succeeded() false.
        EXPECT_EQ(r.succeeded(), c.status == 200) << c.path;
    }
}

// /moved points at /text, so a client that followed it would report 200 and "hello" instead of the
// 302 and its own body.
TEST(BlockingGet, DoesNotFollowRedirects) {
    test::LoopbackServer server;
    Response r = get_blocking(server.url("/moved"), 5000);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(r.body, "see /text");
}

// Each value holds characters that would change the query if sent raw: '&' would end the value,
// '#' would start a fragment, and '+' would decode to a space. The server decodes once, so the
// echoed body must equal the input byte for byte.
TEST(BlockingGet, EncodedValuesArriveAsTyped) {
    test::LoopbackServer server;
    for (std::string v : {"a&b=c", "#hash", "50% + 50%", "J\xC3\xBCrgen \xF0\x9F\x95\xB7", "  "}) {
        Response r = get_blocking(server.url("/echo?v=" + percent_encode(v)), 5000);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.body, v);
    }
}

TEST(BlockingGet, GivesUpOnAPeerThatNeverAnswers) {
    test::SilentListener silent;
    // Port 0 would mean the listener failed to bind, and the test would then measure something
    // other than a silent peer.
    ASSERT_GT(silent.port(), 0);
    const long timeout = 300;
    auto start = Clock::now();
    Response r = get_blocking("http://127.0.0.1:" + std::to_string(silent.port()) + "/x", timeout);
    long took = elapsed_ms(start);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    // The window runs from 280 ms to just under 6000 ms: 20 ms of slack for timer rounding below,
    // a wide margin for loaded machines above.
    EXPECT_GE(took, timeout - 20) << "returned before its time-out";
    EXPECT_LT(took, 20 * timeout) << "the bound was not kept";
}

// The same route gives both outcomes: 600 ms of delay against a 150 ms limit fails, 10 ms against
// 5000 ms succeeds.
TEST(BlockingGet, SlowAnswerPastTheTimeOutIsAFailureAndWithinItASuccess) {
    test::LoopbackServer server;
    Response late = get_blocking(server.url("/slow?ms=600"), 150);
    EXPECT_FALSE(late.ok);
    EXPECT_NE(late.error.find("timed out"), std::string::npos) << late.error;
    Response in_time = get_blocking(server.url("/slow?ms=10"), 5000);
    ASSERT_TRUE(in_time.ok) << in_time.error;
    EXPECT_EQ(in_time.body, "late");
}

TEST(BlockingGet, TransportFailuresAreNotResponses) {
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(test::closed_port()) + "/x",   // refused
        "not a url",
        "ftp://127.0.0.1/x",                                                  // not http
        "",
    };
    // An empty or malformed URL and a foreign scheme must come back as an error with status 0,
    // just like a refused connection, rather than throw.
    for (const auto& u : urls) {
        Response r = get_blocking(u, 2000);
        EXPECT_FALSE(r.ok) << u;
        EXPECT_FALSE(r.error.empty()) << u;
        EXPECT_EQ(r.status, 0) << u;
    }
}

TEST(BlockingGet, ABodyPastTheLimitIsRefused) {
    test::LoopbackServer server;
    Response fits = get_blocking(server.url("/big?bytes=" + std::to_string(kMaxBodyBytes)), 20000);
    ASSERT_TRUE(fits.ok) << fits.error;
    EXPECT_EQ(fits.body.size(), kMaxBodyBytes);
    Response over = get_blocking(server.url("/big?bytes=" + std::to_string(kMaxBodyBytes + 1)), 20000);
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.body.empty());
    EXPECT_NE(over.error.find("larger"), std::string::npos) << over.error;
    // Asked to, the client keeps the first bytes of a larger body instead of failing.
    GetOptions prefix;
    prefix.timeout_ms = 20000;
    prefix.max_body_bytes = 1000;
    prefix.keep_prefix = true;
    for (size_t bytes : {size_t(999), size_t(1000), size_t(1001), size_t(5u << 20)}) {
        Response r = get_blocking(server.url("/big?bytes=" + std::to_string(bytes)), prefix);
        ASSERT_TRUE(r.ok) << bytes << ": " << r.error;
        EXPECT_EQ(r.status, 200) << bytes;
        EXPECT_EQ(r.body.size(), std::min<size_t>(bytes, 1000)) << bytes;
        EXPECT_EQ(r.truncated, bytes > 1000) << bytes;
    }
}

}  // namespace
}  // namespace aranea::http
