// What keeps one client from spoiling the ranking for everyone, on loopback for both stores:
// request budgets, a document that always fits the game, one rebuild per change, plain HTTP hygiene.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

#include "server/ranking/ranking_document.h"
#include "server/ranking/service_fixture.h"

namespace aranea::test {
namespace {

using ranking_server::Budget;
using ranking_server::BucketRate;
using ranking_server::Entry;
using ranking_server::RateLimitOptions;
using ranking_server::ServiceOptions;

const std::string kOwner = "limits-install-0123456789";

std::string raw_get(const std::string& target, const std::string& extra = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

class LimitsTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        db_ = std::make_unique<ScratchDb>(GetParam());
        if (!db_->available()) GTEST_SKIP() << db_->why();
    }
    // A service whose budgets are tiny: burst tokens, refilled at per_second.
    ServiceOptions tight(double burst, double per_second) {
        ServiceOptions o = unlimited_options();
        o.limits.registration = o.limits.rename = o.limits.upload = o.limits.search = BucketRate{per_second, burst};
        return o;
    }
    std::unique_ptr<ScratchDb> db_;
};

// Each write has its own budget: spending one leaves the others whole, and the refusal is the
// protocol's own "not done" with 429 and a Retry-After, so the game keeps its upload for later.
TEST_P(LimitsTest, EachWriteHasItsOwnBudgetAnsweredWith429AndRetryAfter) {
    ServiceUnderTest svc;
    ASSERT_EQ(svc.start(db_->address(), false, tight(3, 1.0 / 3600)), "");
    struct Case { const char* what; std::function<std::string(int)> target; const char* refusal; };
    const std::vector<Case> cases = {
        {"register", [](int i) { return "/wp-vrk/rankingreg.php?name=flood" + std::to_string(i) + "&clave=" + kOwner; }, "3"},
        {"upload", [](int i) { return "/wp-vrk/ranking.php?name=flood0&puntos=" + std::to_string(i) + "&avatar=1&cofres=0&campo=1&clave=" + kOwner; }, "false"},
        {"rename", [](int i) { return "/wp-vrk/rankingmod.php?name=flood" + std::to_string(i) + "&namenew=moved" + std::to_string(i) + "&clave=" + kOwner; }, "3"},
        // The web page's name searches, one budget for the three kinds: each may render a page.
        {"search", [](int i) {
             const std::string n = std::to_string(i);
             return i % 3 == 0 ? "/zone/1?q=nobody" + n : i % 3 == 1 ? "/?page=1&mark=moved0" : "/player/moved" + n;
         }, "too many searches; try again in a moment"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            Answer a = parse(svc.exchange(raw_get(c.target(i))));
            EXPECT_EQ(a.status, 200) << c.what << " " << i;
            EXPECT_NE(a.body, c.refusal) << c.what << " " << i << " is within the budget";
        }
        Answer over = parse(svc.exchange(raw_get(c.target(3))));
        EXPECT_EQ(over.status, 429) << c.what;
        EXPECT_EQ(over.body, c.refusal) << c.what;
        ASSERT_TRUE(over.headers.count("retry-after")) << c.what;
        EXPECT_GE(std::stoi(over.headers["retry-after"]), 3000) << c.what << ": a token an hour";
        // The game's client reads it as "try later", with the wait.
        http::Response again = svc.get(c.target(4));
        EXPECT_TRUE(again.try_later()) << c.what;
        EXPECT_GE(again.retry_after_s, 3000) << c.what;
    }
    // Downloads, the plain pages and the health check cost nothing.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(read_document(svc.download()).size(), 3u);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(svc.get("/zone/1").status, 200);
    EXPECT_EQ(svc.body("/health"), "ok");
}

TEST_P(LimitsTest, ASpentBudgetRefills) {
    ServiceUnderTest svc;
    ASSERT_EQ(svc.start(db_->address(), false, tight(2, 20)), "");   // 2 at once, one per 50 ms
    ASSERT_EQ(svc.register_name("first"), "1");
    ASSERT_EQ(svc.register_name("second"), "1");
    http::Response refused = svc.get("/wp-vrk/rankingreg.php?name=third");
    EXPECT_EQ(refused.status, 429);
    // 150 ms at 20 a second: at least two tokens again, never more than the burst.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(svc.register_name("third"), "1");
    EXPECT_EQ(svc.register_name("fourth"), "1");
    EXPECT_EQ(svc.get("/wp-vrk/rankingreg.php?name=fifth").status, 429);
    EXPECT_EQ(read_document(svc.download()).size(), 4u);
}

// A flood of names grows the ranking by the budget only.
TEST_P(LimitsTest, AFloodOfRegistrationsAddsNoMoreThanTheBudget) {
    ServiceUnderTest svc;
    ServiceOptions o = unlimited_options();
    o.limits.registration = RateLimitOptions{}.registration;   // the shipped default
    ASSERT_EQ(svc.start(db_->address(), false, o), "");
    int accepted = 0, refused = 0;
    for (int i = 0; i < 60; ++i) {
        http::Response r = svc.get("/wp-vrk/rankingreg.php?name=bot" + std::to_string(i));
        accepted += r.body == "1";
        refused += r.status == 429;
    }
    EXPECT_EQ(accepted, static_cast<int>(RateLimitOptions{}.registration.burst));
    EXPECT_EQ(accepted + refused, 60);
    EXPECT_EQ(read_document(svc.download()).size(), static_cast<size_t>(accepted));
}

// Refusals are logged as counted lines, one a second at most: the counts add up to every refusal.
TEST_P(LimitsTest, RefusalsAreLoggedAsCountedLinesNotOneEach) {
    ServiceUnderTest svc;
    ServiceOptions o = unlimited_options();
    o.limits.registration = RateLimitOptions{}.registration;
    ASSERT_EQ(svc.start(db_->address(), /*keep_log=*/true, o), "");
    int refused = 0;
    auto flood = [&](int n) {
        for (int i = 0; i < n; ++i) refused += svc.get("/wp-vrk/rankingreg.php?name=bot" + std::to_string(refused + i)).status == 429;
    };
    flood(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    flood(1);   // the line of what was refused in between
    ASSERT_EQ(refused, 41 - static_cast<int>(RateLimitOptions{}.registration.burst));
    int lines = 0, counted = 0;
    for (const std::string& l : svc.log_lines()) {
        if (l.find(" 429") == std::string::npos) continue;
        ++lines;
        EXPECT_EQ(l.rfind("GET /wp-vrk/rankingreg.php 429", 0), 0u) << l;
        auto open = l.find('(');
        counted += open == std::string::npos ? 1 : std::stoi(l.substr(open + 1));
    }
    EXPECT_LE(lines, 3) << "one line per refusal";
    EXPECT_EQ(counted, refused) << "a refusal went uncounted";
}

// A refusal is held back before its 429 (its connection suspended, no thread held): the other
// requests are served meanwhile, and stopping answers the held ones at once.
TEST_P(LimitsTest, RefusalsAreHeldBackWithoutHoldingOtherRequests) {
    constexpr int kDelayMs = 1500, kRefused = 8;
    for (bool stop_early : {false, true}) {
        ServiceUnderTest svc;
        ServiceOptions o = unlimited_options();
        o.limits.registration = BucketRate{1.0 / 3600, 1};
        o.refusal_delay_ms = kDelayMs;
        ASSERT_EQ(svc.start(db_->address(), false, o), "");
        // Spends the one token (a database shared with the first round may have spent it already).
        const std::string first = svc.register_name(stop_early ? "second" : "only");
        ASSERT_TRUE(first == "1" || (stop_early && first == "3")) << first;
        std::atomic<int> answered{0}, refused{0};
        std::vector<std::thread> floods;
        const auto sent = std::chrono::steady_clock::now();
        std::vector<std::chrono::steady_clock::duration> waited(kRefused);
        for (int i = 0; i < kRefused; ++i)
            floods.emplace_back([&, i] {
                http::Response r = svc.get("/wp-vrk/rankingreg.php?name=more" + std::to_string(i));
                waited[i] = std::chrono::steady_clock::now() - sent;
                refused += r.status == 429 && r.body == "3" && r.retry_after_s >= 3000;
                ++answered;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Served while the refusals wait (they cannot have been answered yet: the delay is longer).
        EXPECT_FALSE(read_document(svc.download()).empty());
        EXPECT_EQ(svc.body("/health"), "ok");
        EXPECT_EQ(answered.load(), 0) << "a refusal was answered before its delay";
        if (stop_early) svc.service->stop();
        for (auto& t : floods) t.join();
        if (!stop_early) {
            EXPECT_EQ(refused.load(), kRefused);
            for (auto w : waited) EXPECT_GE(w, std::chrono::milliseconds(kDelayMs));
        } else {
            // Released by the stop, well before their delay; answered or closed, never left hanging.
            for (auto w : waited) EXPECT_LT(w, std::chrono::milliseconds(kDelayMs)) << "stop waited for the delay";
        }
    }
}

// With PostgreSQL the services on one database spend one budget per address.
TEST(SharedLimits, ServicesOnOneDatabaseShareTheBudget) {
    ScratchDb db(StoreKind::postgres);
    if (!db.available()) GTEST_SKIP() << db.why();
    ServiceOptions o = unlimited_options();
    o.limits.registration = BucketRate{1.0 / 3600, 3};
    ServiceUnderTest a, b;
    ASSERT_EQ(a.start(db.address(), false, o), "");
    ASSERT_EQ(b.start(db.address(), false, o), "");
    EXPECT_EQ(a.register_name("one"), "1");
    EXPECT_EQ(b.register_name("two"), "1");
    EXPECT_EQ(a.register_name("three"), "1");
    EXPECT_EQ(b.get("/wp-vrk/rankingreg.php?name=four").status, 429);
    EXPECT_EQ(a.get("/wp-vrk/rankingreg.php?name=five").status, 429);
}

// Many rows: the document keeps each zone's best, at most the cap, in registration order.
TEST_P(LimitsTest, TheDocumentKeepsEachZonesBestWithinTheCap) {
    constexpr int kPlayers = 400;
    {
        auto store = ranking_server::open_store(db_->address());
        ASSERT_TRUE(store) << store.why();
        for (int p = 0; p < kPlayers; ++p)
            for (int z = 1; z <= 5; ++z) {
                // Each zone favours other players: zone z's best are those with p % 5 == z - 1.
                long points = (p % 5 == z - 1) ? 100000 + p : p;
                ASSERT_TRUE(store.value()->upload({"p" + std::to_string(p), z, points, p % 7, p % 64}));
            }
    }
    ServiceOptions o = unlimited_options();
    o.document.cap.max_rows = 50;
    ServiceUnderTest svc;
    ASSERT_EQ(svc.start(db_->address(), false, o), "");
    auto rows = read_document(svc.download());
    ASSERT_EQ(rows.size(), 50u);
    std::set<std::string> names;
    int last = -1;
    for (const Entry& e : rows) {
        names.insert(e.name);
        int p = std::stoi(e.name.substr(1));
        EXPECT_GT(p, last) << "registration order";
        last = p;
    }
    // Ten best of every zone: the players p % 5 == z-1 with the highest p.
    for (int z = 1; z <= 5; ++z)
        for (int k = 0; k < 10; ++k) {
            int p = kPlayers - 5 + (z - 1) - 5 * k;
            EXPECT_TRUE(names.count("p" + std::to_string(p))) << "zone " << z << " rank " << k;
        }
    // A byte cap holds too, and the document stays whole.
    ServiceUnderTest small;
    o.document.cap = {1000, 4000};
    ASSERT_EQ(small.start(db_->address(), false, o), "");
    std::string body = small.download();
    EXPECT_LE(body.size(), 4000u);
    auto few = read_document(body);
    EXPECT_GT(few.size(), 20u);
    EXPECT_LT(few.size(), 100u);
}

// One upload, then many downloads at once: one build. Within the interval the previous
// document (with its tag) serves; after it, the change shows.
TEST_P(LimitsTest, OneBuildPerChange) {
    ServiceUnderTest svc;
    ServiceOptions o = unlimited_options();
    ASSERT_EQ(svc.start(db_->address(), false, o), "");
    ASSERT_EQ(svc.register_name("solo", kOwner), "1");
    ASSERT_EQ(read_document(svc.download()).size(), 1u);
    const uint64_t before = svc.service->document_builds();
    ASSERT_EQ(svc.upload("solo", 50, 1, 1, 3, kOwner), "true");
    std::atomic<int> fresh{0};
    std::vector<std::thread> many;
    for (int i = 0; i < 32; ++i)
        many.emplace_back([&] {
            auto r = read_document(svc.download());
            fresh += r.size() == 1 && r[0].points[2] == 50;
        });
    for (auto& t : many) t.join();
    EXPECT_EQ(fresh.load(), 32);
    EXPECT_EQ(svc.service->document_builds(), before + 1);

    ServiceUnderTest slow;
    o.document.min_interval_ms = 400;
    ASSERT_EQ(slow.start(db_->address(), false, o), "");
    http::Response first = slow.get("/wp-vrk/getrankingt.php");
    ASSERT_FALSE(first.etag.empty());
    ASSERT_EQ(slow.upload("solo", 60, 1, 1, 3, kOwner), "true");
    http::Response stale = slow.get("/wp-vrk/getrankingt.php");
    EXPECT_EQ(stale.etag, first.etag) << "rebuilt a moment ago: the previous document serves";
    EXPECT_EQ(read_document(stale.body)[0].points[2], 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    http::Response later = slow.get("/wp-vrk/getrankingt.php");
    EXPECT_NE(later.etag, first.etag);
    EXPECT_EQ(read_document(later.body)[0].points[2], 60);
}

// Kept-alive connections answer every pipelined request; conflicting lengths are refused; no
// answer invites a browser to guess markup, and no name carries any.
TEST_P(LimitsTest, HttpHygiene) {
    ServiceUnderTest svc;
    ASSERT_EQ(svc.start(db_->address()), "");
    std::string many;
    for (int i = 0; i < 40; ++i) many += "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    std::string got = svc.exchange(many + raw_get("/health"));
    size_t answers = 0;
    for (size_t at = got.find("HTTP/1.1 200"); at != std::string::npos; at = got.find("HTTP/1.1 200", at + 1)) ++answers;
    EXPECT_EQ(answers, 41u);

    Answer twice = parse(svc.exchange("GET /health HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n"
                                      "Content-Length: 5\r\nConnection: close\r\n\r\nhello"));
    EXPECT_EQ(twice.status, 400);

    const std::string markup = "<b>&amp;</b>";
    ASSERT_EQ(svc.register_name(markup), "1");
    for (const std::string& target : {std::string("/wp-vrk/getrankingt.php"), std::string("/health"),
                                      std::string("/nowhere")}) {
        Answer a = parse(svc.exchange(raw_get(target)));
        EXPECT_EQ(a.headers["x-content-type-options"], "nosniff") << target;
    }
    std::string body = svc.download();
    EXPECT_EQ(body.find_first_of("<>&"), std::string::npos) << body;
    EXPECT_NE(body.find("\\u003C"), std::string::npos) << body;
    auto rows = read_document(body);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, markup);
}

INSTANTIATE_TEST_SUITE_P(Stores, LimitsTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres), store_name);

TEST(RateLimits, AddressesAreCountedApart) {
    ranking_server::RateLimits limits(RateLimitOptions{});
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(limits.take(Budget::registration, "10.0.0.1").allowed) << i;
    auto over = limits.take(Budget::registration, "10.0.0.1");
    EXPECT_FALSE(over.allowed);
    EXPECT_GE(over.retry_after_s, 1);
    EXPECT_TRUE(limits.take(Budget::registration, "10.0.0.2").allowed);
    EXPECT_TRUE(limits.take(Budget::upload, "10.0.0.1").allowed);
    EXPECT_TRUE(ranking_server::RateLimits(RateLimitOptions::unlimited()).take(Budget::registration, "x").allowed);
}

}  // namespace
}  // namespace aranea::test
