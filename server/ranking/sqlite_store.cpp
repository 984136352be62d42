#include "server/ranking/sqlite_store.h"

#include "platform/core/log.h"

namespace aranea::ranking_server {
namespace {

const char kSchema[] =
    "PRAGMA journal_mode=WAL;"
    // With WAL, NORMAL never corrupts the file; a power cut may only drop the last uploads.
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS ranking_players ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL UNIQUE,"
    " avatar INTEGER NOT NULL DEFAULT 0,"
    " p1 INTEGER NOT NULL DEFAULT 0, c1 INTEGER NOT NULL DEFAULT 0,"
    " p2 INTEGER NOT NULL DEFAULT 0, c2 INTEGER NOT NULL DEFAULT 0,"
    " p3 INTEGER NOT NULL DEFAULT 0, c3 INTEGER NOT NULL DEFAULT 0,"
    " p4 INTEGER NOT NULL DEFAULT 0, c4 INTEGER NOT NULL DEFAULT 0,"
    " p5 INTEGER NOT NULL DEFAULT 0, c5 INTEGER NOT NULL DEFAULT 0);";

// One fixed statement per zone: the column is chosen from this table, the values are bound.
const char* const kUpsert[kZones] = {
    "INSERT INTO ranking_players(name, avatar, p1, c1) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(name) "
    "DO UPDATE SET avatar = excluded.avatar, p1 = excluded.p1, c1 = excluded.c1",
    "INSERT INTO ranking_players(name, avatar, p2, c2) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(name) "
    "DO UPDATE SET avatar = excluded.avatar, p2 = excluded.p2, c2 = excluded.c2",
    "INSERT INTO ranking_players(name, avatar, p3, c3) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(name) "
    "DO UPDATE SET avatar = excluded.avatar, p3 = excluded.p3, c3 = excluded.c3",
    "INSERT INTO ranking_players(name, avatar, p4, c4) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(name) "
    "DO UPDATE SET avatar = excluded.avatar, p4 = excluded.p4, c4 = excluded.c4",
    "INSERT INTO ranking_players(name, avatar, p5, c5) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(name) "
    "DO UPDATE SET avatar = excluded.avatar, p5 = excluded.p5, c5 = excluded.c5",
};

constexpr const char* kWhere = "ranking sqlite";

}  // namespace

core::Result<std::unique_ptr<RankingStore>> SqliteStore::open(const std::string& path) {
    auto db = db::Database::open(path);
    if (!db) return core::Result<std::unique_ptr<RankingStore>>::fail(db.why());
    if (auto s = db.value().exec_script(kSchema); !s)
        return core::Result<std::unique_ptr<RankingStore>>::fail("schema of " + path + ": " + s.why());
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->path_ = path;
    store->db_ = std::move(db.value());
    return std::unique_ptr<RankingStore>(std::move(store));
}

NameOutcome SqliteStore::register_name(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto st = db_.prepare("INSERT INTO ranking_players(name) VALUES (?1) ON CONFLICT(name) DO NOTHING");
    if (!st) { core::log_warning(kWhere, st.why()); return NameOutcome::failed; }
    st.value().bind(1, name);
    if (auto s = st.value().run(); !s) {
        core::log_warning(kWhere, "register: " + s.why());
        return NameOutcome::failed;
    }
    if (db_.changes() == 0) return NameOutcome::exists;
    ++own_writes_;
    return NameOutcome::accepted;
}

NameOutcome SqliteStore::rename(const std::string& old_name, const std::string& new_name) {
    std::lock_guard lock(mutex_);
    auto st = db_.prepare("UPDATE ranking_players SET name = ?2 WHERE name = ?1");
    if (!st) { core::log_warning(kWhere, st.why()); return NameOutcome::failed; }
    st.value().bind_all(old_name, new_name);
    if (auto s = st.value().run(); !s) {
        if (st.value().failed_on_constraint()) return NameOutcome::exists;
        core::log_warning(kWhere, "rename: " + s.why());
        return NameOutcome::failed;
    }
    if (db_.changes() == 0) return NameOutcome::failed;        // old name unknown
    if (old_name == new_name) return NameOutcome::exists;      // the new name is taken: by itself
    ++own_writes_;
    return NameOutcome::accepted;
}

bool SqliteStore::upload(const Upload& u) {
    if (u.zone < 1 || u.zone > kZones) return false;
    std::lock_guard lock(mutex_);
    auto st = db_.prepare(kUpsert[u.zone - 1]);
    if (!st) { core::log_warning(kWhere, st.why()); return false; }
    st.value().bind_all(u.name, u.avatar, u.points, u.trophies);
    if (auto s = st.value().run(); !s) {
        core::log_warning(kWhere, "upload: " + s.why());
        return false;
    }
    ++own_writes_;
    return true;
}

std::optional<uint64_t> SqliteStore::change_stamp() {
    std::lock_guard lock(mutex_);
    auto st = db_.prepare("PRAGMA data_version");
    if (!st || st.value().step() != db::Statement::Step::row) return std::nullopt;
    // data_version moves with commits of other connections (other services on the file).
    auto others = static_cast<uint64_t>(st.value().column_int(0));
    return (others << 40) ^ own_writes_;
}

core::Result<std::vector<Entry>> SqliteStore::entries() {
    std::lock_guard lock(mutex_);
    auto st = db_.prepare(
        "SELECT name, p1, c1, p2, c2, p3, c3, p4, c4, p5, c5, avatar FROM ranking_players ORDER BY id");
    if (!st) return core::Result<std::vector<Entry>>::fail(st.why());
    std::vector<Entry> out;
    for (;;) {
        auto step = st.value().step();
        if (step == db::Statement::Step::done) break;
        if (step == db::Statement::Step::error)
            return core::Result<std::vector<Entry>>::fail(st.value().last_error());
        Entry e;
        e.name = st.value().column_text(0);
        for (int z = 0; z < kZones; ++z) {
            e.points[z] = st.value().column_int(1 + 2 * z);
            e.trophies[z] = st.value().column_int(2 + 2 * z);
        }
        e.avatar = st.value().column_int(11);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace aranea::ranking_server
