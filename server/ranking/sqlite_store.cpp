#include "server/ranking/sqlite_store.h"

#include <condition_variable>

#include "platform/core/log.h"
#include "server/ranking/look_alikes.h"

namespace aranea::ranking_server {
namespace {

const char kSchema[] =
    "PRAGMA journal_mode=WAL;"
    // An upload is answered only after its group's COMMIT returned, and with WAL that COMMIT has
    // written the group to the log: a killed or crashed process loses no answered upload (the
    // kernel holds the write). The log is synced only at checkpoints, so a power cut may drop
    // the last answered uploads, never corrupt the file; a sync per group would cost every
    // waiting upload a disk flush.
    "PRAGMA synchronous=NORMAL;"
    // The writer's commit that crosses this many log pages copies them back and syncs the file:
    // rarely, since those syncs stall every upload waiting behind it (16 MB of log at most).
    "PRAGMA wal_autocheckpoint=4096;"
    "PRAGMA journal_size_limit=16777216;"
    "CREATE TABLE IF NOT EXISTS ranking_players ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL UNIQUE,"
    " avatar INTEGER NOT NULL DEFAULT 0,"
    " p1 INTEGER NOT NULL DEFAULT 0, c1 INTEGER NOT NULL DEFAULT 0,"
    " p2 INTEGER NOT NULL DEFAULT 0, c2 INTEGER NOT NULL DEFAULT 0,"
    " p3 INTEGER NOT NULL DEFAULT 0, c3 INTEGER NOT NULL DEFAULT 0,"
    " p4 INTEGER NOT NULL DEFAULT 0, c4 INTEGER NOT NULL DEFAULT 0,"
    " p5 INTEGER NOT NULL DEFAULT 0, c5 INTEGER NOT NULL DEFAULT 0);";

// Files made before names had keys and owners get the columns; the index comes after the keys.
const char* const kOwnerColumns[] = {"name_key", "secret_salt", "secret_hash"};
const char kKeyIndex[] = "CREATE UNIQUE INDEX IF NOT EXISTS ranking_players_key ON ranking_players(name_key);";

// One fixed statement per zone: the column is chosen from this table, the values are bound.
// The best score and the highest trophy count stay; a lower retry never lowers them. An upload
// that changes nothing (most are no record) leaves its row unwritten: its page is not logged.
const char* const kUpdateZone[kZones] = {
    "UPDATE ranking_players SET avatar = ?2, p1 = MAX(p1, ?3), c1 = MAX(c1, ?4) "
    "WHERE id = ?1 AND (avatar <> ?2 OR p1 < ?3 OR c1 < ?4)",
    "UPDATE ranking_players SET avatar = ?2, p2 = MAX(p2, ?3), c2 = MAX(c2, ?4) "
    "WHERE id = ?1 AND (avatar <> ?2 OR p2 < ?3 OR c2 < ?4)",
    "UPDATE ranking_players SET avatar = ?2, p3 = MAX(p3, ?3), c3 = MAX(c3, ?4) "
    "WHERE id = ?1 AND (avatar <> ?2 OR p3 < ?3 OR c3 < ?4)",
    "UPDATE ranking_players SET avatar = ?2, p4 = MAX(p4, ?3), c4 = MAX(c4, ?4) "
    "WHERE id = ?1 AND (avatar <> ?2 OR p4 < ?3 OR c4 < ?4)",
    "UPDATE ranking_players SET avatar = ?2, p5 = MAX(p5, ?3), c5 = MAX(c5, ?4) "
    "WHERE id = ?1 AND (avatar <> ?2 OR p5 < ?3 OR c5 < ?4)",
};

constexpr const char* kWhere = "ranking sqlite";

// The look-alike keys, remade in one pass whenever their recipe or character data changed;
// in registration order, so a later look-alike of an earlier name keeps none.
core::Status key_look_alikes(db::Database& db) {
    if (auto s = db.exec_script(
            "CREATE TABLE IF NOT EXISTS ranking_meta (name TEXT PRIMARY KEY, value INTEGER NOT NULL);");
        !s)
        return s;
    auto info = db.prepare("PRAGMA table_info(ranking_players)");
    if (!info) return core::Status::fail(info.why());
    bool has_look = false;
    while (info.value().step() == db::Statement::Step::row)
        if (info.value().column_text(1) == "name_look") has_look = true;
    if (!has_look)
        if (auto s = db.exec_script("ALTER TABLE ranking_players ADD COLUMN name_look TEXT;"); !s) return s;
    auto version = db.prepare("SELECT value FROM ranking_meta WHERE name = 'look_version'");
    if (!version) return core::Status::fail(version.why());
    if (version.value().step() == db::Statement::Step::row && version.value().column_int(0) == look_alike_version())
        return core::Status::ok();
    version.value().reset();
    if (auto s = db.exec_script("BEGIN IMMEDIATE; UPDATE ranking_players SET name_look = NULL;"
                                "CREATE UNIQUE INDEX IF NOT EXISTS ranking_players_look ON ranking_players(name_look);");
        !s)
        return s;
    auto rows = db.prepare("SELECT id, name FROM ranking_players ORDER BY id");
    auto set = db.prepare(
        "UPDATE ranking_players SET name_look = ?2 WHERE id = ?1 AND NOT EXISTS "
        "(SELECT 1 FROM ranking_players WHERE name_look = ?2)");
    if (!rows || !set) {
        (void)db.rollback();
        return core::Status::fail(!rows ? rows.why() : set.why());
    }
    while (rows.value().step() == db::Statement::Step::row) {
        auto n = normalize_nickname(rows.value().column_text(1));
        if (!n) continue;
        set.value().reset();
        set.value().bind_all(rows.value().column_int(0), n->look);
        (void)set.value().run();
    }
    rows.value().reset();
    auto mark = db.prepare("INSERT OR REPLACE INTO ranking_meta(name, value) VALUES ('look_version', ?1)");
    if (!mark) {
        (void)db.rollback();
        return core::Status::fail(mark.why());
    }
    mark.value().bind_all(static_cast<int64_t>(look_alike_version()));
    if (auto s = mark.value().run(); !s) {
        (void)db.rollback();
        return s;
    }
    return db.exec_script("COMMIT;");
}

// Runs on every open. kSchema does not create the key and owner columns, so a brand-new table
// passes through the ALTER steps just like an old one; a table that already has name_key only
// needs its index.
core::Status migrate(db::Database& db) {
    auto info = db.prepare("PRAGMA table_info(ranking_players)");
    if (!info) return core::Status::fail(info.why());
    bool has_key = false;
    while (info.value().step() == db::Statement::Step::row)
        if (info.value().column_text(1) == "name_key") has_key = true;
    if (has_key) return db.exec_script(kKeyIndex);
    for (const char* c : kOwnerColumns)
        if (auto s = db.exec_script(std::string("ALTER TABLE ranking_players ADD COLUMN ") + c + " TEXT;"); !s)
            return s;
    // Older names get their key in registration order; a later look-alike of an earlier name
    // keeps no key (it stays listed, and no new name can take its key either way).
    auto rows = db.prepare("SELECT id, name FROM ranking_players ORDER BY id");
    if (!rows) return core::Status::fail(rows.why());
    // The NOT EXISTS test is what lets the unique index be built afterwards: if ids 3 and 8 fold
    // to the same key, 3 gets it and 8 stays NULL, and SQLite allows many NULLs in a unique index.
    auto set = db.prepare(
        "UPDATE ranking_players SET name_key = ?2 WHERE id = ?1 AND NOT EXISTS "
        "(SELECT 1 FROM ranking_players WHERE name_key = ?2)");
    if (!set) return core::Status::fail(set.why());
    while (rows.value().step() == db::Statement::Step::row) {
        auto n = normalize_nickname(rows.value().column_text(1));
        // A stored name that normalize_nickname rejects also stays without a key, and the
        // migration goes on.
        if (!n) continue;
        set.value().reset();
        set.value().bind_all(rows.value().column_int(0), n->key);
        (void)set.value().run();
    }
    return db.exec_script(kKeyIndex);
}

}  // namespace

core::Result<std::unique_ptr<RankingStore>> SqliteStore::open(const std::string& path) {
    auto db = db::Database::open(path);
    if (!db) return core::Result<std::unique_ptr<RankingStore>>::fail(db.why());
    if (auto s = db.value().exec_script(kSchema); !s)
        return core::Result<std::unique_ptr<RankingStore>>::fail("schema of " + path + ": " + s.why());
    if (auto s = migrate(db.value()); !s)
        return core::Result<std::unique_ptr<RankingStore>>::fail("schema of " + path + ": " + s.why());
    if (auto s = key_look_alikes(db.value()); !s)
        return core::Result<std::unique_ptr<RankingStore>>::fail("names of " + path + ": " + s.why());
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->path_ = path;
    store->db_ = std::move(db.value());
    SqliteStore* raw = store.get();
    store->queue_ = std::make_unique<UploadQueue>([raw](std::vector<QueuedUpload>& group) { raw->write_group(group); });
    return std::unique_ptr<RankingStore>(std::move(store));
}

// The map compares pointers, not text, so sql must be a literal or constant that lives as long as
// the program; a reused buffer would find the wrong statement. The returned pointer stays valid
// when more statements are added, because std::map does not move its elements. Call it with mutex_
// held.
db::Statement* SqliteStore::cached(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        auto st = db_.prepare(sql);
        if (!st) {
            core::log_warning(kWhere, st.why());
            return nullptr;
        }
        it = statements_.emplace(sql, std::move(st.value())).first;
    }
    // SQLite refuses new bindings on a statement that is still stepping, so one left that way by
    // an early return is reset before reuse.
    it->second.reset();
    return &it->second;
}

// Compares with the stored name byte for byte, not with the folded key, so two spellings that
// share a key are still different names here. The caller holds mutex_.
std::optional<SqliteStore::Owner> SqliteStore::find(const std::string& name) {
    static const char* const kFind = "SELECT id, name_key, secret_salt, secret_hash FROM ranking_players WHERE name = ?1";
    db::Statement* st = cached(kFind);
    if (!st) return std::nullopt;
    st->bind(1, name);
    if (st->step() != db::Statement::Step::row) {
        st->reset();
        return std::nullopt;
    }
    Owner o;
    o.id = st->column_int(0);
    o.key = st->column_text(1);
    o.credential.salt = st->column_text(2);
    o.credential.digest = st->column_text(3);
    st->reset();   // a statement left stepping would hold a read lock on the file
    return o;
}

NameOutcome SqliteStore::do_register(const Nickname& name, const std::optional<Credential>& credential) {
    std::lock_guard lock(mutex_);
    // Any unique column in conflict (the name or its folded key) means the name is taken.
    auto st = db_.prepare(
        "INSERT INTO ranking_players(name, name_key, secret_salt, secret_hash, name_look) VALUES (?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT DO NOTHING");
    if (!st) { core::log_warning(kWhere, st.why()); return NameOutcome::failed; }
    st.value().bind(1, name.shown);
    st.value().bind(2, name.key);
    if (credential) {
        st.value().bind(3, credential->salt);
        st.value().bind(4, credential->digest);
    } else {
        st.value().bind_null(3);
        st.value().bind_null(4);
    }
    st.value().bind(5, name.look);
    if (auto s = st.value().run(); !s) {
        core::log_warning(kWhere, "register: " + s.why());
        return NameOutcome::failed;
    }
    if (db_.changes() == 0) return NameOutcome::exists;
    ++own_writes_;
    return NameOutcome::accepted;
}

NameOutcome SqliteStore::do_rename(const Nickname& old_name, const Nickname& new_name, const std::string& secret) {
    std::lock_guard lock(mutex_);
    auto owner = find(old_name.shown);
    if (!owner || !may_rename(owner->credential, secret)) return NameOutcome::failed;
    if (old_name.shown == new_name.shown) return NameOutcome::exists;   // taken: by itself
    auto st = db_.prepare("UPDATE ranking_players SET name = ?2, name_key = ?3, name_look = ?4 WHERE id = ?1");
    if (!st) { core::log_warning(kWhere, st.why()); return NameOutcome::failed; }
    st.value().bind_all(owner->id, new_name.shown, new_name.key, new_name.look);
    if (auto s = st.value().run(); !s) {
        if (st.value().failed_on_constraint()) return NameOutcome::exists;
        core::log_warning(kWhere, "rename: " + s.why());
        return NameOutcome::failed;
    }
    if (db_.changes() == 0) return NameOutcome::failed;
    owners_.erase(old_name.shown);
    ++own_writes_;
    return NameOutcome::accepted;
}

SqliteStore::~SqliteStore() { queue_.reset(); }

bool SqliteStore::do_upload(const Nickname& name, const Upload& u) {
    UploadWaiter wait;
    auto now = do_upload_or_queue(name, u, &UploadWaiter::told, [](void*) {}, &wait, /*may_wait=*/true);
    if (now) return *now;
    return wait.wait();
}

std::optional<bool> SqliteStore::do_upload_or_queue(Nickname name, const Upload& upload, UploadDone done,
                                                    void (*hold)(void*), void* context, bool may_wait) {
    // A group is written in microseconds: a caller with nothing else to do waits for it, cheaper
    // than its connection suspended and resumed. One serving other connections always lets its
    // connection wait for the writer thread: written here while the writer was free, its upload
    // would be a transaction of its own (the file's locks taken and a page logged for one row),
    // and the loop's other connections would wait behind it.
    if (may_wait) return queue_->write_here(QueuedUpload{std::move(name), upload});
    hold(context);
    queue_->submit(QueuedUpload{std::move(name), upload, done, context});
    return std::nullopt;
}

void SqliteStore::write_group(std::vector<QueuedUpload>& group) {
    std::lock_guard lock(mutex_);
    if (commit_group(group) || group.size() == 1) return;
    // One bad upload must not cost the others theirs.
    for (QueuedUpload& u : group) commit_group(std::span(&u, 1));
}

bool SqliteStore::commit_group(std::span<QueuedUpload> group) {
    for (QueuedUpload& u : group) u.stored = false;
    // The owner tests and the writes in one transaction: no other service's rename or binding
    // can fall between them, and the file is locked and its log written once for the group.
    db::Statement* begin = cached("BEGIN IMMEDIATE");
    if (!begin || !begin->run()) {
        core::log_warning(kWhere, "upload begin: " + db_.last_error());
        return false;
    }
    // The file is locked for writing now: what another connection committed before shows in
    // data_version, and nothing more can come until this commit.
    db::Statement* version = cached("PRAGMA data_version");
    if (!version || version->step() != db::Statement::Step::row) {
        owners_.clear();
        owners_version_.reset();
    } else if (int64_t v = version->column_int(0); owners_version_ != v) {
        owners_.clear();
        owners_version_ = v;
    }
    if (version) version->reset();
    auto undo = [&] {
        (void)db_.rollback();
        // Rows made in the group are gone again: so are the owners read with them.
        owners_.clear();
        for (QueuedUpload& v : group) v.stored = false;
        return false;
    };
    group_changed_ = false;
    for (QueuedUpload& u : group) {
        Written w = upload_locked(u.name, u.upload);
        if (w == Written::failed) return undo();
        u.stored = w == Written::stored;
    }
    db::Statement* commit = cached("COMMIT");
    if (!commit || !commit->run()) {
        core::log_warning(kWhere, "upload commit: " + db_.last_error());
        return undo();
    }
    // A group of no records leaves the document current.
    if (group_changed_) ++own_writes_;
    return true;
}

const SqliteStore::Owner* SqliteStore::owner_of(const std::string& name) {
    if (auto it = owners_.find(name); it != owners_.end()) return &it->second;
    auto owner = find(name);
    if (!owner) return nullptr;
    if (owners_.size() >= kMaxKnownOwners) owners_.clear();
    return &owners_.emplace(name, std::move(*owner)).first->second;
}

SqliteStore::Written SqliteStore::upload_locked(const Nickname& name, const Upload& u) {
    const Owner* owner = owner_of(name.shown);
    if (!owner && u.create_if_unknown) {
        db::Statement* add = cached(
            "INSERT INTO ranking_players(name, name_key, name_look) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING");
        if (add) {
            add->bind_all(name.shown, name.key, name.look);
            if (add->run() && db_.changes() > 0) group_changed_ = true;
            add->reset();
        }
        owner = owner_of(name.shown);
    }
    if (!owner || !may_upload(owner->credential, u.secret)) return Written::refused;
    db::Statement* st = cached(kUpdateZone[u.zone - 1]);
    if (!st) return Written::failed;
    st->bind_all(owner->id, u.avatar, u.points, u.trophies);
    if (auto s = st->run(); !s) {
        core::log_warning(kWhere, "upload: " + s.why());
        return Written::failed;
    }
    if (db_.changes() > 0) group_changed_ = true;
    return Written::stored;
}

std::optional<uint64_t> SqliteStore::change_stamp() {
    std::lock_guard lock(mutex_);
    // Asked by every download: prepared once.
    db::Statement* st = cached("PRAGMA data_version");
    if (!st || st->step() != db::Statement::Step::row) return std::nullopt;
    // data_version moves with commits of other connections (other services on the file).
    auto others = static_cast<uint64_t>(st->column_int(0));
    st->reset();
    // Other connections' counter sits above bit 40 and this store's writes below it: 3 and 5 give
    // 3 * 2^40 + 5, so either one moving changes the stamp. Compare stamps only within the life of
    // one store, as a new connection starts both parts afresh.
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
        // An error midway drops the rows read so far, so a partial list is not passed off as the
        // full ranking.
        if (step == db::Statement::Step::error)
            return core::Result<std::vector<Entry>>::fail(st.value().last_error());
        Entry e;
        e.name = st.value().column_text(0);
        // The numbers follow the order of the SELECT list: zone 3 (z = 2) reads columns 5 and 6,
        // and the avatar comes after the last pair. A column added to the query shifts them.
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
