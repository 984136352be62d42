/*
 * Creates, repairs, fills and reads the ranking table in one SQLite file in the data directory.
 * open() puts the packaged copy in place when there is no file and replaces one that is not a
 * database; recreate_table() makes the table anew, recovering once if that fails. insert_rows()
 * then fills it and query_zone() reads it back through a visitor. Writing depends on the parameter
 * order of kInsertRow, reading on the column order of kCreateTable.
 */
#include "ranking/ranking_cache.h"

#include <filesystem>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::ranking {
namespace {
constexpr const char* kWhere = "ranking cache";
}

std::string RankingCache::path() { return core::DataDir::path() + "/" + std::string(kCacheFileName); }

core::Status RankingCache::copy_packaged_if_missing() {
    const std::string target = path();
    // An existing file is left as it is, so downloaded rows are not overwritten. It also means a
    // damaged file must be moved away before this can replace it.
    if (core::file_exists(target)) return core::Status::ok();
    auto bytes = core::Package::read(kCacheFileName);
    if (!bytes) return core::Status::fail("no packaged " + std::string(kCacheFileName));
    core::Status s = core::write_file_atomic(target, *bytes);
    if (!s) core::log_warning(kWhere, "cannot copy the packaged cache out: " + s.why());
    return s;
}

namespace {

// SQLite opens any file lazily; the first read of the header tells a database from anything else.
bool readable(db::Database& db) {
    // A new, empty database also answers with a row, so a file that open() has just created
    // passes.
    auto st = db.prepare("PRAGMA schema_version");
    return st && st.value().step() == db::Statement::Step::row;
}

core::Status make_table(db::Database& db) {
    for (std::string_view sql : {kDropTable, kCreateTable}) {
        core::Status s = db.exec_script(std::string(sql));
        if (!s) return s;
    }
    return core::Status::ok();
}

}  // namespace

core::Status RankingCache::set_aside_damaged(const std::string& why) {
    const std::string p = path();
    core::log_warning(kWhere, p + " is damaged (" + why + "); kept as " + p + ".damaged, starting from the packaged copy");
    std::error_code ec;
    // The rename comes before the copy, which does nothing while a file is at the path.
    std::filesystem::rename(p, p + ".damaged", ec);
    // These side files belong to the old database. Left behind, SQLite could take them for the new
    // file's and apply them to it.
    for (const char* side : {"-journal", "-wal", "-shm"}) std::filesystem::remove(p + side, ec);
    return copy_packaged_if_missing();
}

core::Result<db::Database> RankingCache::open() {
    (void)copy_packaged_if_missing();  // without a copy the database is simply created empty
    auto opened = db::Database::open(path());
    if (opened && !readable(opened.value())) {
        // A damaged cache would fail at every visit for good; the cache holds nothing of its own.
        opened.value().close();
        (void)set_aside_damaged("not a database");
        // Opens what now lies at the path: the packaged copy, or a new empty database if there was
        // none to copy.
        opened = db::Database::open(path());
    }
    if (!opened) core::log_warning(kWhere, "cannot open " + path() + ": " + opened.why());
    return opened;
}

core::Status RankingCache::recreate_table(db::Database& db) {
    core::Status s = make_table(db);
    if (s) return s;
    // Damage past the header shows here first: start again from the packaged copy, once.
    db.close();
    (void)set_aside_damaged(s.why());
    // The caller's db is replaced in place, so it goes on with the new connection. Statements
    // prepared on the old one must not be used afterwards.
    auto fresh = db::Database::open(path());
    if (!fresh) return core::Status::fail(fresh.why());
    db = std::move(fresh.value());
    // The second result is returned as it is, so a fault that a fresh file does not cure cannot
    // loop.
    return make_table(db);
}

namespace {
core::Status bind_and_run(db::Statement& s, const RankingRow& row) {
    bool bound = s.bind(1, row.id) && s.bind(2, std::string_view(row.name));
    int index = 3;
    for (int z = 0; z < kZones && bound; ++z) {
        // Parameters count from 1: id is 1, name 2, then a points and trophies pair per zone. Zone
        // index 2 binds 7 and 8, and index 4 ends at 12, just before the avatar.
        bound = s.bind(index++, row.points[size_t(z)]) && s.bind(index++, row.trophies[size_t(z)]);
    }
    bound = bound && s.bind(13, row.avatar);
    if (!bound) return core::Status::fail("cannot bind the values of row " + std::to_string(row.id));
    core::Status done = s.run();
    // Reset after a failure too, as the same statement is bound again for the next row.
    s.reset();
    return done;
}
}  // namespace

core::Status RankingCache::insert(db::Database& db, const RankingRow& row) {
    auto st = db.prepare(kInsertRow);
    if (!st) return core::Status::fail(st.why());
    return bind_and_run(st.value(), row);
}

size_t RankingCache::insert_rows(db::Database& db, const std::vector<RankingRow>& rows, std::string& why) {
    if (rows.empty()) return 0;
    auto st = db.prepare(kInsertRow);
    if (!st) {
        why = st.why();
        return 0;
    }
    // One transaction: a row per commit would cost a disk flush per player.
    const bool in_transaction = db.begin().is_ok();
    size_t count = 0;
    for (const RankingRow& row : rows) {
        core::Status s = bind_and_run(st.value(), row);
        if (!s) {
            why = "row " + std::to_string(row.id) + ": " + s.why();
            // Leaves only the loop, so the commit below still keeps the rows before the failed
            // one.
            break;
        }
        ++count;
    }
    if (in_transaction && !db.commit()) {
        why = "cannot commit the rows: " + db.last_error();
        (void)db.rollback();
        // A failed commit is rolled back, so none of the counted rows remain.
        return 0;
    }
    return count;
}

core::Status RankingCache::query_zone(db::Database& db, int tab,
                                      const std::function<bool(const RankingRow&)>& visit) {
    if (tab < 0 || tab >= kZones) return core::Status::fail("no zone tab " + std::to_string(tab));
    auto st = db.prepare(kZoneQueries[size_t(tab)]);
    if (!st) return core::Status::fail(st.why());
    db::Statement& s = st.value();
    for (;;) {
        switch (s.step()) {
            case db::Statement::Step::done: return core::Status::ok();
            case db::Statement::Step::error: return core::Status::fail(s.last_error());
            // Leaves the switch, not the loop, and goes on to read the row.
            case db::Statement::Step::row: break;
        }
        RankingRow row;
        row.id = s.column_int(0);
        row.name = s.column_text(1);
        for (int z = 0; z < kZones; ++z) {
            // Columns count from 0, one less than the bind positions: zone index 2 reads 6 and 7.
            row.points[size_t(z)] = s.column_int(2 + 2 * z);
            row.trophies[size_t(z)] = s.column_int(3 + 2 * z);
        }
        row.avatar = s.column_int(12);
        if (!visit(row)) return core::Status::ok();
    }
}

int medal_for_trophies(int64_t trophies) {
    // The first match wins, so each test needs only its upper bound; negative values also give 0.
    if (trophies <= 2) return 0;
    if (trophies <= 5) return 1;
    if (trophies <= 10) return 2;
    return 3;
}

}  // namespace aranea::ranking
