// The cache file: packaged copy on first use, the two table statements, bound inserts, the
// five zone queries and the medal bands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/core/files.h"
#include "ranking/cache_rebuild.h"
#include "ranking/ranking_cache.h"

using namespace aranea;
using namespace aranea::ranking;

namespace {

// Runs RankingCache against real database files in a temporary directory, from the first copy of
// the packaged file to recovery from a damaged one. The fixture points DataDir and Package at
// their places before any test opens the cache, because the cache path and the packaged source
// depend on them. Tests usually open the cache, recreate the table, insert rows built by row() and
// read the names back with names_of_tab. Zones count from 1 in row() and tabs from 0 in the
// queries, so zone 3 is read through tab 2.
class Cache : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. The directory is
        // removed first because an earlier run with the same id may have left files behind.
        dir_ = std::filesystem::temp_directory_path() / ("aranea-rcache-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        core::DataDir::set((dir_ / "data").string());
        core::Package::set_root(ARANEA_ASSET_BUILD);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Fills one zone, which must be 1 to 5 since zone - 1 is the array index; the other zones keep
    // the defaults of RankingRow. The avatar is id % 64, so it stays within 0 to 63 for ids that
    // are not negative.
    static RankingRow row(int64_t id, std::string name, int zone, int64_t points, int64_t trophies) {
        RankingRow r;
        r.id = id;
        r.name = std::move(name);
        r.points[size_t(zone - 1)] = points;
        r.trophies[size_t(zone - 1)] = trophies;
        r.avatar = id % 64;
        return r;
    }
    std::vector<std::string> names_of_tab(db::Database& db, int tab) {
        std::vector<std::string> out;
        // The callback returns true to go on to the next row; false ends the query early, as the
        // single-row read further down does.
        EXPECT_TRUE(RankingCache::query_zone(db, tab, [&](const RankingRow& r) { out.push_back(r.name); return true; }).is_ok());
        return out;
    }
    std::filesystem::path dir_;
};

TEST_F(Cache, ThePackagedCopyIsCopiedOutOnFirstUseOnly) {
    ASSERT_TRUE(core::Package::exists(kCacheFileName)) << "the build makes the packaged cache";
    EXPECT_FALSE(core::file_exists(RankingCache::path()));
    {
        auto db = RankingCache::open();
        ASSERT_TRUE(db.is_ok()) << db.why();
        // The packaged copy already holds the (empty) table.
        auto st = db.value().prepare("SELECT COUNT(*) FROM tranking");
        ASSERT_TRUE(st.is_ok()) << st.why();
        ASSERT_EQ(st.value().step(), db::Statement::Step::row);
        EXPECT_EQ(st.value().column_int(0), 0);
        // This row marks the file. If the second open copied the package again, the row would be
        // gone. The enclosing block ends the first connection before that open.
        ASSERT_TRUE(RankingCache::insert(db.value(), row(0, "kept", 1, 5, 0)).is_ok());
    }
    auto packaged = core::Package::read(kCacheFileName);
    ASSERT_TRUE(packaged);
    auto again = RankingCache::open();
    ASSERT_TRUE(again.is_ok());
    EXPECT_EQ(names_of_tab(again.value(), 0), std::vector<std::string>{"kept"}) << "an existing file is not replaced";
}

TEST_F(Cache, WithoutAPackagedCopyTheDatabaseIsCreatedEmpty) {
    core::Package::set_root((dir_ / "no-package").string());
    auto db = RankingCache::open();
    ASSERT_TRUE(db.is_ok());
    EXPECT_TRUE(core::file_exists(RankingCache::path()));
    // With no package to copy there is no table yet, so it has to be made before the query can
    // succeed.
    ASSERT_TRUE(RankingCache::recreate_table(db.value()).is_ok());
    EXPECT_TRUE(names_of_tab(db.value(), 2).empty());
}

TEST_F(Cache, ZoneQueriesOrderByScoreThenTrophiesAndKeepHostileNamesIntact) {
    auto opened = RankingCache::open();
    ASSERT_TRUE(opened.is_ok());
    db::Database& db = opened.value();
    ASSERT_TRUE(RankingCache::recreate_table(db).is_ok());
    // "low" has the most trophies but few points, so it shows that trophies only break ties.
    // "other-zone" has no points in zone 3 and comes last there. The name with SQL in it must be
    // stored as plain text and leave the table standing.
    std::vector<RankingRow> rows = {
        row(0, "low", 3, 10, 50), row(1, "tie-few", 3, 90, 1), row(2, "x'); DROP TABLE tranking; --", 3, 90, 4),
        row(3, "top", 3, 200, 0), row(4, "other-zone", 1, 999, 9),
    };
    std::string why;
    EXPECT_EQ(RankingCache::insert_rows(db, rows, why), rows.size()) << why;
    EXPECT_EQ(names_of_tab(db, 2),
              (std::vector<std::string>{"top", "x'); DROP TABLE tranking; --", "tie-few", "low", "other-zone"}));
    EXPECT_EQ(names_of_tab(db, 0).front(), "other-zone");
    // Tabs run from 0 to 4; a number on either side is an error, not an empty result.
    EXPECT_FALSE(RankingCache::query_zone(db, 5, [](const RankingRow&) { return true; }).is_ok());
    EXPECT_FALSE(RankingCache::query_zone(db, -1, [](const RankingRow&) { return true; }).is_ok());

    // Every column comes back where it was written.
    RankingRow full;
    full.id = 9;
    full.name = "full";
    // The values differ within each array, so two swapped columns would show in the comparison.
    full.points = {11, 22, 33, 44, 55};
    full.trophies = {1, 2, 3, 4, 5};
    full.avatar = 63;
    ASSERT_TRUE(RankingCache::recreate_table(db).is_ok());
    ASSERT_TRUE(RankingCache::insert(db, full).is_ok());
    RankingRow back;
    ASSERT_TRUE(RankingCache::query_zone(db, 4, [&](const RankingRow& r) { back = r; return false; }).is_ok());
    EXPECT_EQ(back, full);
}

TEST_F(Cache, AFailedInsertKeepsTheRowsBeforeIt) {
    auto opened = RankingCache::open();
    ASSERT_TRUE(opened.is_ok());
    db::Database& db = opened.value();
    ASSERT_TRUE(RankingCache::recreate_table(db).is_ok());
    // A trigger that refuses one name stands in for a statement failing half way.
    ASSERT_TRUE(db.exec_script("CREATE TRIGGER refuse BEFORE INSERT ON tranking WHEN NEW.name = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;").is_ok());
    std::vector<RankingRow> rows = {row(0, "a", 1, 3, 0), row(1, "b", 1, 2, 0), row(2, "bad", 1, 1, 0), row(3, "d", 1, 0, 0)};
    std::string why;
    // The count is of rows stored before the failure, and the message names the failing row by its
    // index from 0. Row "d" is not tried after it.
    EXPECT_EQ(RankingCache::insert_rows(db, rows, why), 2u);
    EXPECT_NE(why.find("row 2"), std::string::npos) << why;
    // Closing first means the names below are read from the file through a new connection, which
    // shows that the rows were committed.
    db.close();
    auto reopened = RankingCache::open();
    EXPECT_EQ(names_of_tab(reopened.value(), 0), (std::vector<std::string>{"a", "b"})) << "committed";
}

TEST(Medals, TrophyBands) {
    struct Case { int64_t trophies; int medal; };
    // The cases sit on both sides of each step: 3 trophies give medal 1, 6 give 2 and 11 give 3. A
    // negative count gives none.
    for (Case c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{5, 1}, Case{6, 2}, Case{10, 2}, Case{11, 3}, Case{500, 3},
                   Case{-1, 0}})
        EXPECT_EQ(medal_for_trophies(c.trophies), c.medal) << c.trophies;
}

}  // namespace

namespace {

// A damaged cache is set aside whole and the packaged copy starts again: the next rebuild works.
TEST_F(Cache, ADamagedCacheIsSetAsideAndStartsAgainFromThePackagedCopy) {
    const std::string file = RankingCache::path();
    // Makes the working file from the package, so that its bytes can be damaged below while the
    // 100-byte SQLite header stays intact.
    ASSERT_TRUE(RankingCache::copy_packaged_if_missing());
    const std::string packaged = core::read_file(file).value();
    struct Case { const char* what; std::string bytes; };
    std::string torn = packaged;
    // A valid header over pages of noise: opens, then fails on the first statement that reads.
    for (size_t i = 100; i < torn.size(); ++i) torn[i] = char(0xA5 ^ (i * 31));
    const std::vector<Case> cases = {
        {"text", "this is not a database at all"},
        {"noise pages under a valid header", torn},
    };
    for (const Case& c : cases) {
        // Removes the file set aside by the previous case, so the last check cannot pass on old
        // bytes.
        std::filesystem::remove(file + ".damaged");
        ASSERT_TRUE(core::write_file_atomic(file, c.bytes));
        auto opened = RankingCache::open();
        ASSERT_TRUE(opened) << c.what << ": " << opened.why();
        db::Database& db = opened.value();
        ASSERT_TRUE(RankingCache::recreate_table(db)) << c.what;
        ASSERT_TRUE(RankingCache::insert(db, row(0, "back", 1, 10, 1))) << c.what;
        EXPECT_EQ(names_of_tab(db, 0), std::vector<std::string>{"back"}) << c.what;
        db.close();
        EXPECT_EQ(core::read_file(file + ".damaged").value_or("<none>"), c.bytes) << c.what;
    }
}

}  // namespace

namespace {

// The background rebuild: one at a time, the outcome given once, the cache holding every row,
// and the caller's thread free while it runs (the worker waits on a busy cache here).
TEST_F(Cache, TheBackgroundRebuildStoresEveryRowAndReportsOnce) {
    std::string body = "{\"ranking\":[";
    constexpr int kPlayers = 10000;
    for (int i = 0; i < kPlayers; ++i) {
        if (i) body += ",";
        body += "{\"name\":\"p" + std::to_string(i) + "\",\"p1\":" + std::to_string(i) +
                ",\"c1\":0,\"p2\":0,\"c2\":0,\"p3\":0,\"c3\":0,\"p4\":0,\"c4\":0,\"p5\":0,\"c5\":0,\"avatar\":1}";
    }
    body += "]}";
    CacheRebuild rebuild;
    EXPECT_FALSE(rebuild.poll()) << "nothing started";
    {
        // Another connection holds the cache's write lock: the worker waits on it, not us.
        auto holder = RankingCache::open();
        ASSERT_TRUE(holder);
        ASSERT_TRUE(holder.value().exec_script("BEGIN IMMEDIATE;"));
        ASSERT_TRUE(rebuild.start(body));
        EXPECT_TRUE(rebuild.running());
        EXPECT_FALSE(rebuild.start(body)) << "one at a time";
        EXPECT_FALSE(rebuild.poll()) << "still waiting for the lock";
        ASSERT_TRUE(holder.value().exec_script("COMMIT;"));
    }
    std::optional<CacheRebuild::Outcome> done;
    for (int i = 0; i < 20000 && !done; ++i) {
        done = rebuild.poll();
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done) << "the rebuild never ended";
    EXPECT_TRUE(done->ok) << done->why;
    EXPECT_TRUE(done->complete) << done->why;
    EXPECT_EQ(done->stored, size_t(kPlayers));
    EXPECT_FALSE(rebuild.poll()) << "reported once";
    EXPECT_FALSE(rebuild.running());
    auto db = RankingCache::open();
    ASSERT_TRUE(db);
    auto names = names_of_tab(db.value(), 0);
    ASSERT_EQ(names.size(), size_t(kPlayers));
    EXPECT_EQ(names.front(), "p9999");
    // A body that is no document still makes the table again, empty.
    ASSERT_TRUE(rebuild.start("<html>"));
    done.reset();
    for (int i = 0; i < 20000 && !done; ++i) {
        done = rebuild.poll();
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->ok);
    EXPECT_FALSE(done->complete);
    EXPECT_EQ(done->stored, 0u);
    EXPECT_TRUE(names_of_tab(db.value(), 0).empty());
}

}  // namespace
