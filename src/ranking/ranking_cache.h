// The ranking cache "RankingG.s3db": one table rebuilt from each download, read back per zone.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/db/database.h"
#include "ranking/ranking_row.h"

namespace aranea::ranking {

inline constexpr std::string_view kCacheFileName = "RankingG.s3db";

// The table is always made by exactly these two statements, in this order.
inline constexpr std::string_view kDropTable = "DROP TABLE IF EXISTS tranking;";
inline constexpr std::string_view kCreateTable =
    "CREATE TABLE tranking (Id INT, name VARCHAR(10), p1 INT, c1 INT, p2 INT, c2 INT, p3 INT, c3 INT, "
    "p4 INT, c4 INT, p5 INT, c5 INT, avatar INT);";
inline constexpr std::string_view kInsertRow =
    "INSERT INTO tranking (Id, name, p1, c1, p2, c2, p3, c3, p4, c4, p5, c5, avatar) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
// By tab id 0..4 (zones 1..5): best score first, trophies breaking ties.
inline constexpr std::array<std::string_view, kZones> kZoneQueries = {
    "SELECT * FROM tranking ORDER BY p1 DESC, c1 DESC",
    "SELECT * FROM tranking ORDER BY p2 DESC, c2 DESC",
    "SELECT * FROM tranking ORDER BY p3 DESC, c3 DESC",
    "SELECT * FROM tranking ORDER BY p4 DESC, c4 DESC",
    "SELECT * FROM tranking ORDER BY p5 DESC, c5 DESC",
};

class RankingCache {
public:
    // "<data dir>/RankingG.s3db".
    static std::string path();
    // When no cache file exists yet, copies the packaged one out (blocking). A packaged copy
    // that cannot be read writes nothing; opening then creates an empty database.
    static core::Status copy_packaged_if_missing();
    // OpenDatabase: the copy above, then a connection to the file (created when missing).
    [[nodiscard]] static core::Result<db::Database> open();

    // Drops and recreates the table with the two statements. When that fails on a damaged file,
    // the file is set aside, db is reopened on a fresh packaged copy and the two run once more.
    static core::Status recreate_table(db::Database& db);
    // Moves the damaged cache to "<path>.damaged" (with one warning) and copies the packaged one out.
    static core::Status set_aside_damaged(const std::string& why);
    // Inserts one row with every value bound (integers as integers, the name as text).
    static core::Status insert(db::Database& db, const RankingRow& row);
    // Inserts rows in order with one prepared statement inside one transaction, stopping at the
    // first failure; what was inserted before it stays (committed). Returns the count inserted
    // and, when it stopped early, the reason in why.
    static size_t insert_rows(db::Database& db, const std::vector<RankingRow>& rows, std::string& why);
    // Runs the query of tab 0..4 and hands every row in order to visit (which may stop the
    // walk by returning false). A tab outside 0..4 fails without touching the database.
    static core::Status query_zone(db::Database& db, int tab,
                                   const std::function<bool(const RankingRow&)>& visit);
};

// Medal index 0..3 for a zone's trophies: 0 up to 2, 1 for 3..5, 2 for 6..10, 3 from 11.
int medal_for_trophies(int64_t trophies);

}  // namespace aranea::ranking
