// Several service instances over one database: no lost upload, no duplicated nickname, and a
// store that fails answers as a failure instead of a lie.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "server/ranking/service_fixture.h"

namespace aranea::test {
namespace {

class SharedDatabaseTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        db_ = std::make_unique<ScratchDb>(GetParam());
        if (!db_->available()) GTEST_SKIP() << db_->why();
        for (auto& s : services_) {
            std::string failed = s.start(db_->address());
            ASSERT_TRUE(failed.empty()) << failed;
        }
    }
    std::unique_ptr<ScratchDb> db_;
    ServiceUnderTest services_[2];
};

// Threads on both services register the same names at once: each name is granted exactly once.
TEST_P(SharedDatabaseTest, ConcurrentRegistrationsGrantEachNameOnce) {
    constexpr int kThreads = 6, kNames = 25;
    std::atomic<int> accepted{0}, exists{0}, other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const ServiceUnderTest& s = services_[t % 2];
            for (int n = 0; n < kNames; ++n) {
                std::string code = s.register_name("racer " + std::to_string(n));
                if (code == "1") ++accepted;
                else if (code == "2") ++exists;
                else ++other;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(accepted.load(), kNames);
    EXPECT_EQ(exists.load(), kNames * (kThreads - 1));
    EXPECT_EQ(other.load(), 0);
    auto rows = read_document(services_[1].download());
    std::set<std::string> names;
    for (const auto& e : rows) names.insert(e.name);
    EXPECT_EQ(rows.size(), static_cast<size_t>(kNames));
    EXPECT_EQ(names.size(), static_cast<size_t>(kNames));
}

// Every player uploads all five zones, split over two services and several threads: afterwards
// every player holds every zone's best (and last) values.
TEST_P(SharedDatabaseTest, ConcurrentUploadsLoseNothing) {
    constexpr int kPlayers = 12, kRounds = 4;
    for (int p = 0; p < kPlayers; ++p) ASSERT_EQ(services_[p % 2].register_name("player " + std::to_string(p)), "1");
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int zone = 1; zone <= 5; ++zone) {
        threads.emplace_back([&, zone] {
            for (int round = 1; round <= kRounds; ++round)
                for (int p = 0; p < kPlayers; ++p) {
                    const ServiceUnderTest& s = services_[(p + zone + round) % 2];
                    long points = 1000L * zone + 10L * p + round;
                    if (s.upload("player " + std::to_string(p), points, p, zone * 100 + round, zone) != "true")
                        ++refused;
                }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(refused.load(), 0);
    auto rows = read_document(services_[0].download());
    ASSERT_EQ(rows.size(), static_cast<size_t>(kPlayers)) << "a name was duplicated or lost";
    std::map<std::string, ranking_server::Entry> by_name;
    for (auto& e : rows) by_name[e.name] = e;
    for (int p = 0; p < kPlayers; ++p) {
        auto it = by_name.find("player " + std::to_string(p));
        ASSERT_NE(it, by_name.end()) << p;
        for (int zone = 1; zone <= 5; ++zone) {
            EXPECT_EQ(it->second.points[zone - 1], 1000L * zone + 10L * p + kRounds) << p << "/" << zone;
            EXPECT_EQ(it->second.trophies[zone - 1], zone * 100 + kRounds) << p << "/" << zone;
        }
        EXPECT_EQ(it->second.avatar, p);
    }
}

// A service that has uploaded for a name follows its rename, by itself or by the other service:
// the old name is unknown at once and the new one takes the owner's uploads.
TEST_P(SharedDatabaseTest, UploadsFollowARenameMadeOnEitherService) {
    const std::string secret = "shared-install-0123456789";
    ServiceUnderTest& a = services_[0];
    ServiceUnderTest& b = services_[1];
    ASSERT_EQ(a.register_name("alpha", secret), "1");
    ASSERT_EQ(a.upload("alpha", 10, 1, 0, 1, secret), "true");
    struct Step { ServiceUnderTest* renamer; std::string from, to; };
    const Step steps[] = {{&b, "alpha", "beta"}, {&a, "beta", "gamma"}};
    long points = 10;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.from + " -> " + st.to);
        ASSERT_EQ(st.renamer->rename(st.from, st.to, secret), "1");
        EXPECT_EQ(a.upload(st.from, 999, 1, 0, 1, secret), "false") << "the old name is gone";
        points += 10;
        EXPECT_EQ(a.upload(st.to, points, 1, 0, 1, secret), "true");
        EXPECT_EQ(a.upload(st.to, points, 1, 0, 1, "shared-stranger-987654321"), "false");
    }
    auto rows = read_document(b.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "gamma");
    EXPECT_EQ(rows[0].points[0], points);
}

// Renames racing for one new name: exactly one wins, on whichever service.
TEST_P(SharedDatabaseTest, ConcurrentRenamesToOneNameGrantItOnce) {
    constexpr int kRacers = 8;
    // Only a bound name can be renamed: each racer holds its own install's secret.
    auto secret = [](int i) { return "racer-install-000" + std::to_string(i) + "-abcdef"; };
    for (int i = 0; i < kRacers; ++i)
        ASSERT_EQ(services_[i % 2].register_name("was " + std::to_string(i), secret(i)), "1");
    std::atomic<int> accepted{0}, exists{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kRacers; ++i)
        threads.emplace_back([&, i] {
            std::string code = services_[i % 2].rename("was " + std::to_string(i), "the prize", secret(i));
            if (code == "1") ++accepted;
            else if (code == "2") ++exists;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_EQ(exists.load(), kRacers - 1);
    auto rows = read_document(services_[0].download());
    EXPECT_EQ(rows.size(), static_cast<size_t>(kRacers));
    int prize = 0;
    for (const auto& e : rows) prize += e.name == "the prize";
    EXPECT_EQ(prize, 1);
}

// Each service may keep its last download; a write through the other one must still show at once.
TEST_P(SharedDatabaseTest, ADownloadShowsWritesMadeThroughAnotherService) {
    ServiceUnderTest& a = services_[0];
    ServiceUnderTest& b = services_[1];
    const std::string secret = "shared-install-0123456789";
    EXPECT_EQ(b.download(), "false");
    ASSERT_EQ(a.register_name("seen", secret), "1");
    auto rows = read_document(b.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(b.download(), b.download()) << "an unchanged store gives the same document";
    ASSERT_EQ(a.upload("seen", 321, 9, 2, 4, secret), "true");
    rows = read_document(b.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].points[3], 321);
    ASSERT_EQ(a.rename("seen", "renamed", secret), "1");
    rows = read_document(b.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "renamed");
    ASSERT_EQ(b.upload("renamed", 400, 9, 3, 4, secret), "true");
    rows = read_document(a.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].points[3], 400);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedDatabaseTest,
                         ::testing::Values(StoreKind::sqlite, StoreKind::postgres), store_name);

// With the table gone under a running service, each request reports a failure in its own terms.
TEST(PostgresStoreFailure, AMissingTableAnswersAsFailures) {
    ScratchDb db(StoreKind::postgres);
    if (!db.available()) GTEST_SKIP() << db.why();
    ServiceUnderTest svc;
    std::string failed = svc.start(db.address());
    ASSERT_TRUE(failed.empty()) << failed;
    ASSERT_EQ(svc.register_name("doomed"), "1");
    ASSERT_TRUE(db.pg()->exec("DROP TABLE ranking_players"));
    EXPECT_EQ(svc.register_name("another"), "3");
    EXPECT_EQ(svc.rename("doomed", "saved"), "3");
    EXPECT_EQ(svc.upload("doomed", 1, 1, 1, 1), "false");
    http::Response down = svc.get("/wp-vrk/getrankingt.php");
    ASSERT_TRUE(down.ok) << down.error;
    EXPECT_EQ(down.status, 500) << "a broken store is no empty ranking";
    EXPECT_NE(down.body, "false");
}

// A value the database itself refuses fails its group's pipeline midway: each upload of that
// group is then written on its own, so only the refused one is answered "false", and the pooled
// links stay usable for the groups after it.
TEST(PostgresStoreFailure, AnUploadTheDatabaseRefusesCostsItsGroupNothing) {
    ScratchDb db(StoreKind::postgres);
    if (!db.available()) GTEST_SKIP() << db.why();
    ServiceUnderTest svc;
    std::string failed = svc.start(db.address());
    ASSERT_TRUE(failed.empty()) << failed;
    constexpr int kThreads = 12, kEach = 30;
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(svc.register_name("piper " + std::to_string(t)), "1");
    ASSERT_TRUE(db.pg()->exec("ALTER TABLE ranking_players ADD CONSTRAINT no_thirteen CHECK (avatar <> 13)"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 1; i <= kEach; ++i) {
                // Rising scores; every third comes with the avatar the table refuses.
                const bool refused = i % 3 == 0;
                const std::string want = refused ? "false" : "true";
                if (svc.upload("piper " + std::to_string(t), 100 * i + t, refused ? 13 : 1, 1, 1) != want) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LT(svc.service->store().upload_groups(), uint64_t(kThreads * kEach)) << "uploads shared groups";
    auto rows = svc.service->store().entries();
    ASSERT_TRUE(rows) << rows.why();
    ASSERT_EQ(rows.value().size(), size_t(kThreads));
    for (const auto& e : rows.value()) {
        const int t = std::stoi(e.name.substr(6));
        EXPECT_EQ(e.points[0], 100 * (kEach - 1) + t) << e.name << ": its best good upload";
        EXPECT_EQ(e.avatar, 1) << e.name;
    }
}

// The server drops every connection (a restart, a balancer cutting idle links): the next requests
// go through on new connections instead of failing once per pooled one.
TEST(PostgresStoreFailure, CutConnectionsAreReplaced) {
    ScratchDb db(StoreKind::postgres);
    if (!db.available()) GTEST_SKIP() << db.why();
    ServiceUnderTest svc;
    std::string failed = svc.start(db.address());
    ASSERT_TRUE(failed.empty()) << failed;
    ASSERT_EQ(svc.register_name("before"), "1");
    std::string cut;
    ASSERT_TRUE(db.pg()->exec("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                              "WHERE application_name = '" + db.pg()->schema() + "' AND pid <> pg_backend_pid()",
                              &cut));
    ASSERT_GE(std::stoi(cut), 1) << "the service's pooled connection should have been cut";
    EXPECT_EQ(svc.register_name("after"), "1");
    EXPECT_EQ(svc.upload("after", 10, 1, 1, 2), "true");
    auto rows = read_document(svc.download());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].points[1], 10);
}

// The stamp lets the service serve its cached document: it holds between two reads with no commit
// in between (other tests commit on the same cluster, hence a bounded number of tries), and it
// moves with a write made through another connection.
TEST(PostgresChangeStamp, HoldsWithoutCommitsAndMovesWithAnotherServicesWrite) {
    ScratchDb db(StoreKind::postgres);
    if (!db.available()) GTEST_SKIP() << db.why();
    auto a = ranking_server::open_store(db.address());
    auto b = ranking_server::open_store(db.address());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a.value()->register_name("stamped"), ranking_server::NameOutcome::accepted);
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i) {
        auto s1 = a.value()->change_stamp();
        auto s2 = a.value()->change_stamp();
        ASSERT_TRUE(s1.has_value());
        held = s1 == s2;
    }
    EXPECT_TRUE(held);
    std::optional<uint64_t> before;
    ASSERT_TRUE(a.value()->entries_with_stamp(before));
    ASSERT_TRUE(before.has_value());
    ranking_server::Upload u;
    u.name = "stamped";
    u.zone = 2;
    u.points = 77;
    ASSERT_TRUE(b.value()->upload(u));
    EXPECT_NE(a.value()->change_stamp(), before);
    std::optional<uint64_t> after;
    auto rows = a.value()->entries_with_stamp(after);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows.value().size(), 1u);
    EXPECT_EQ(rows.value()[0].points[1], 77);
}

TEST(PostgresStoreFailure, AnUnreachableDatabaseFailsToOpen) {
    // Port 1 on loopback: nothing listens there.
    auto store = ranking_server::open_store("host=127.0.0.1 port=1 dbname=none connect_timeout=2");
    EXPECT_FALSE(store);
    EXPECT_NE(store.why().find("connect"), std::string::npos) << store.why();
}

TEST(StoreAddress, PostgresAddressesAreToldFromFiles) {
    using ranking_server::is_postgres_address;
    EXPECT_TRUE(is_postgres_address("postgres://u@h/db"));
    EXPECT_TRUE(is_postgres_address("postgresql://h:5432/db"));
    EXPECT_TRUE(is_postgres_address("host=127.0.0.1 port=5 dbname=x"));
    EXPECT_TRUE(is_postgres_address("dbname=ranking"));
    EXPECT_FALSE(is_postgres_address("ranking.sqlite"));
    EXPECT_FALSE(is_postgres_address("/var/lib/aranea/postgres.sqlite"));
}

TEST(SqliteStoreFailure, AFileThatIsNoDatabaseFailsToOpen) {
    std::string path = ::testing::TempDir() + "aranea-not-a-db-" + std::to_string(::getpid());
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is a text file, not a database, and it is long enough to have a header", f);
        std::fclose(f);
    }
    auto store = ranking_server::open_store(path);
    EXPECT_FALSE(store);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, 4), "this") << "the foreign file must stay untouched";
    std::remove(path.c_str());
}

}  // namespace
}  // namespace aranea::test
