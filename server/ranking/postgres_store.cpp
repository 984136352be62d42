#include "server/ranking/postgres_store.h"

#include <libpq-fe.h>

#include <charconv>
#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/log.h"
#include "server/ranking/look_alikes.h"

namespace aranea::ranking_server {
namespace {

constexpr const char* kWhere = "ranking postgresql";

// Taken while the schema is created, so services starting together do not race on it.
constexpr const char* kSchemaLockKey = "774411";

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS ranking_players ("
    " id BIGSERIAL PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE,"
    " avatar INTEGER NOT NULL DEFAULT 0,"
    " p1 INTEGER NOT NULL DEFAULT 0, c1 INTEGER NOT NULL DEFAULT 0,"
    " p2 INTEGER NOT NULL DEFAULT 0, c2 INTEGER NOT NULL DEFAULT 0,"
    " p3 INTEGER NOT NULL DEFAULT 0, c3 INTEGER NOT NULL DEFAULT 0,"
    " p4 INTEGER NOT NULL DEFAULT 0, c4 INTEGER NOT NULL DEFAULT 0,"
    " p5 INTEGER NOT NULL DEFAULT 0, c5 INTEGER NOT NULL DEFAULT 0)";

const char kOwnerColumns[] =
    "ALTER TABLE ranking_players ADD COLUMN IF NOT EXISTS name_key TEXT,"
    " ADD COLUMN IF NOT EXISTS secret_salt TEXT, ADD COLUMN IF NOT EXISTS secret_hash TEXT";
// One row per budget and address: the tokens left at a moment; refilled by the reader.
const char kBuckets[] =
    "CREATE TABLE IF NOT EXISTS ranking_rate_buckets ("
    " budget TEXT NOT NULL, address TEXT NOT NULL, tokens DOUBLE PRECISION NOT NULL,"
    " at TIMESTAMPTZ NOT NULL, PRIMARY KEY (budget, address))";

// The refill and the take in one statement, so services racing on a bucket never both spend
// its last token. No row returned: refused.
const char kTakeToken[] =
    "INSERT INTO ranking_rate_buckets AS b (budget, address, tokens, at) VALUES ($1, $2, $3::float8 - 1, clock_timestamp()) "
    "ON CONFLICT (budget, address) DO UPDATE SET "
    " tokens = LEAST($3::float8, b.tokens + EXTRACT(EPOCH FROM clock_timestamp() - b.at) * $4::float8) - 1,"
    " at = clock_timestamp() "
    "WHERE LEAST($3::float8, b.tokens + EXTRACT(EPOCH FROM clock_timestamp() - b.at) * $4::float8) >= 1 "
    "RETURNING tokens";
const char kTokensNow[] =
    "SELECT LEAST($3::float8, tokens + EXTRACT(EPOCH FROM clock_timestamp() - at) * $4::float8) "
    "FROM ranking_rate_buckets WHERE budget = $1 AND address = $2";
// A bucket idle this long is full again under any budget worth having.
const char kDropFullBuckets[] = "DELETE FROM ranking_rate_buckets WHERE at < clock_timestamp() - interval '1 day'";
constexpr uint64_t kTakesPerSweep = 4096;

// A counter every statement on the players moves, in the writer's own transaction: the
// document's stamp. The cluster's snapshot moved with any write anywhere in it (a bucket, another
// database), so every download rebuilt while others wrote.
const char kVersion[] =
    "CREATE TABLE IF NOT EXISTS ranking_version (id INTEGER PRIMARY KEY CHECK (id = 1), v BIGINT NOT NULL);"
    "INSERT INTO ranking_version (id, v) VALUES (1, 0) ON CONFLICT (id) DO NOTHING;"
    "CREATE OR REPLACE FUNCTION ranking_players_changed() RETURNS trigger LANGUAGE plpgsql AS "
    "$$ BEGIN UPDATE ranking_version SET v = v + 1 WHERE id = 1; RETURN NULL; END $$;"
    "CREATE OR REPLACE TRIGGER ranking_players_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
    "ON ranking_players FOR EACH STATEMENT EXECUTE FUNCTION ranking_players_changed()";
const char kVersionNow[] = "SELECT v::text FROM ranking_version WHERE id = 1";
const char kBumpVersion[] = "UPDATE ranking_version SET v = v + 1 WHERE id = 1";

// A unique index admits many NULLs, so older rows left without a key do not stand in its way.
const char kKeyIndex[] = "CREATE UNIQUE INDEX IF NOT EXISTS ranking_players_key ON ranking_players(name_key)";

// Indexed by zone - 1, with the score column first and the trophy column second.
const char* const kZoneColumns[kZones][2] = {{"p1", "c1"}, {"p2", "c2"}, {"p3", "c3"}, {"p4", "c4"}, {"p5", "c5"}};

// The zone's update keeps the best score and the highest trophy count. The owner test is
// repeated in the statement, so a secret bound by another service in between is respected.
std::string zone_update(int zone, bool bound) {
    // zone must be 1 to kZones. Zone 2 sets p2 = GREATEST(p2, $3) and c2 = GREATEST(c2, $4).
    // Column names cannot be parameters, so they come from the fixed table above.
    std::string p = kZoneColumns[zone - 1][0], c = kZoneColumns[zone - 1][1];
    return "UPDATE ranking_players SET avatar = $2, " + p + " = GREATEST(" + p + ", $3), " + c + " = GREATEST(" +
           c + ", $4) WHERE id = $1 AND " + (bound ? "secret_hash = $5" : "secret_hash IS NULL AND $5 = ''");
}

uint64_t fnv1a(const char* s, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 1099511628211ull;
    return h;
}


// Owns one PGresult.
struct Res {
    PGresult* r = nullptr;
    explicit Res(PGresult* p) : r(p) {}
    ~Res() { if (r) PQclear(r); }
    // The source gives up its pointer, so the result is cleared exactly once.
    Res(Res&& o) noexcept : r(o.r) { o.r = nullptr; }
    Res& operator=(Res&& o) noexcept {
        if (this != &o) { if (r) PQclear(r); r = o.r; o.r = nullptr; }
        return *this;
    }
    Res(const Res&) = delete;
    Res& operator=(const Res&) = delete;
    // libpq returns null when it could not even send or had no memory; that counts as a fatal
    // error here.
    ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
    bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
    std::string sqlstate() const {
        const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        return s ? s : "";
    }
    // An empty count, as a failed statement gives, leaves v at 0.
    int64_t affected() const {
        const char* s = r ? PQcmdTuples(r) : "";
        int64_t v = 0;
        std::from_chars(s, s + std::strlen(s), v);
        return v;
    }
};

// Values are bound by position as text; they never enter the SQL text.
Res exec(pg_conn* c, const char* sql, std::initializer_list<std::string> params) {
    // Room for eight parameters; a statement with more needs a larger array. The pointers refer to
    // strings in params, which live until the call returns.
    const char* values[8] = {};
    int n = 0;
    for (const std::string& p : params) values[n++] = p.c_str();
    // The final 0 asks for results as text, which int_at relies on.
    return Res(PQexecParams(c, sql, n, nullptr, values, nullptr, nullptr, 0));
}

std::string error_of(pg_conn* c) {
    std::string e = c ? PQerrorMessage(c) : "no connection";
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return e;
}

// One statement of a pipeline: its text and its text parameters (at most five).
struct Statement {
    std::string sql;
    std::string params[5];
    int count = 0;
};

// Statements sent in a pipeline between syncs: each batch costs one round trip, and the answers
// waiting unread stay far below what the sockets hold (else both ends could wait on each other).
constexpr size_t kPipelineBatch = 128;

// Sends the statements in order through the pipeline, a batch a round trip, and gives their
// results in order. It stops after the first batch holding a failure (results then ends early);
// false when the link itself failed. The connection leaves pipeline mode before return.
bool run_pipelined(pg_conn* c, const std::vector<Statement>& statements, std::vector<Res>& results) {
    results.clear();
    if (PQenterPipelineMode(c) != 1) return false;
    bool link = true, failed = false;
    for (size_t start = 0; link && !failed && start < statements.size(); start += kPipelineBatch) {
        const size_t end = std::min(statements.size(), start + kPipelineBatch);
        size_t sent = 0;
        for (size_t i = start; i < end; ++i, ++sent) {
            const Statement& st = statements[i];
            const char* values[5] = {};
            for (int k = 0; k < st.count; ++k) values[k] = st.params[k].c_str();
            if (PQsendQueryParams(c, st.sql.c_str(), st.count, nullptr, values, nullptr, nullptr, 0) != 1) {
                link = false;
                break;
            }
        }
        if (PQpipelineSync(c) != 1) link = false;
        // Every statement sent has a result and its end (null), then the sync its own result.
        for (size_t i = 0; i < sent; ++i) {
            Res r(PQgetResult(c));
            if (!r.r) { link = false; break; }
            while (PGresult* more = PQgetResult(c)) PQclear(more);
            if (!r.ok()) failed = true;
            results.push_back(std::move(r));
        }
        if (!link) break;
        Res sync(PQgetResult(c));
        if (sync.status() != PGRES_PIPELINE_SYNC) link = false;
    }
    if (link && PQexitPipelineMode(c) != 1) link = false;
    return link;
}

int64_t int_at(PGresult* r, int row, int col) {
    const char* s = PQgetvalue(r, row, col);
    int64_t v = 0;
    std::from_chars(s, s + PQgetlength(r, row, col), v);
    return v;
}

core::Result<std::vector<Entry>> read_entries(pg_conn* c) {
    using R = core::Result<std::vector<Entry>>;
    Res r = exec(c, "SELECT name, p1, c1, p2, c2, p3, c3, p4, c4, p5, c5, avatar FROM ranking_players ORDER BY id", {});
    if (!r.ok()) return R::fail(error_of(c));
    int rows = PQntuples(r.r);
    std::vector<Entry> out;
    out.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        Entry e;
        e.name.assign(PQgetvalue(r.r, i, 0), static_cast<size_t>(PQgetlength(r.r, i, 0)));
        // Columns alternate after the name: z = 0 reads 1 and 2, z = 4 reads 9 and 10, which
        // leaves 11 for the avatar.
        for (int z = 0; z < kZones; ++z) {
            e.points[z] = int_at(r.r, i, 1 + 2 * z);
            e.trophies[z] = int_at(r.r, i, 2 + 2 * z);
        }
        e.avatar = int_at(r.r, i, 11);
        out.push_back(std::move(e));
    }
    return out;
}

// The look-alike keys, remade in one pass whenever their recipe or character data changed; in
// registration order, so a later look-alike of an earlier name keeps none. Schema lock held.
// Empty on success, else why.
std::string key_look_alikes(pg_conn* c) {
    for (const char* sql : {"ALTER TABLE ranking_players ADD COLUMN IF NOT EXISTS name_look TEXT",
                            "CREATE TABLE IF NOT EXISTS ranking_meta (name TEXT PRIMARY KEY, value INTEGER NOT NULL)"}) {
        Res made(PQexec(c, sql));
        if (!made.ok()) return error_of(c);
    }
    const std::string version = std::to_string(look_alike_version());
    Res current = exec(c, "SELECT value FROM ranking_meta WHERE name = 'look_version' AND value = $1", {version});
    if (!current.ok()) return error_of(c);
    if (PQntuples(current.r) == 1) return {};
    Res begin(PQexec(c, "BEGIN"));
    std::string why;
    for (const char* sql : {"UPDATE ranking_players SET name_look = NULL",
                            "CREATE UNIQUE INDEX IF NOT EXISTS ranking_players_look ON ranking_players(name_look)"}) {
        Res r(PQexec(c, sql));
        if (!r.ok()) { why = error_of(c); break; }
    }
    Res rows(PQexec(c, "SELECT id, name FROM ranking_players ORDER BY id"));
    if (why.empty() && !rows.ok()) why = error_of(c);
    for (int i = 0; why.empty() && i < PQntuples(rows.r); ++i) {
        auto n = normalize_nickname(std::string(PQgetvalue(rows.r, i, 1), size_t(PQgetlength(rows.r, i, 1))));
        if (!n) continue;
        Res set = exec(c, "UPDATE ranking_players SET name_look = $2 WHERE id = $1 AND NOT EXISTS "
                          "(SELECT 1 FROM ranking_players WHERE name_look = $2)",
                       {PQgetvalue(rows.r, i, 0), n->look});
        if (!set.ok()) why = error_of(c);
    }
    if (why.empty()) {
        Res mark = exec(c, "INSERT INTO ranking_meta(name, value) VALUES ('look_version', $1) "
                           "ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value", {version});
        if (!mark.ok()) why = error_of(c);
    }
    Res end(PQexec(c, why.empty() ? "COMMIT" : "ROLLBACK"));
    if (why.empty() && !end.ok()) why = error_of(c);
    return why;
}

}  // namespace

// A pooled connection for one store call; returned to the pool on scope exit.
class PostgresStore::Lease {
public:
    // A failed acquire leaves conn_ null and the reason in why_, so callers test get() before the
    // first statement.
    Lease(PostgresStore& s) : store_(s) { conn_ = s.acquire(why_, reused_); }
    ~Lease() { if (conn_) store_.release(conn_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pg_conn* get() const { return conn_; }
    const std::string& why() const { return why_; }

    // Text parameters bound by position. A pooled connection that proves dead (the server
    // restarted, a balancer cut the idle link) is replaced by a new one and the statement sent
    // once more; a statement sent on a link the server had already closed never ran, so nothing runs twice.
    Res run(const char* sql, std::initializer_list<std::string> params) {
        Res r = exec(conn_, sql, params);
        // Only a pooled connection is retried; an error on a healthy link, such as a constraint
        // violation, goes back to the caller. Do not use run inside a transaction, since the
        // replacement connection would not be in it.
        if (!r.ok() && reused_ && PQstatus(conn_) == CONNECTION_BAD) {
            PQfinish(conn_);
            // Other pooled connections may have died in the same way, so the pool is bypassed.
            // This also sets reused_ to false, so a second loss in this lease is not retried.
            conn_ = store_.acquire(why_, reused_, /*fresh_only=*/true);
            // get() is null from here on; error_of then reports "no connection".
            if (!conn_) return Res(nullptr);
            r = exec(conn_, sql, params);
        }
        return r;
    }

private:
    PostgresStore& store_;
    pg_conn* conn_ = nullptr;
    bool reused_ = false;
    std::string why_;
};

core::Result<std::unique_ptr<RankingStore>> PostgresStore::open(const std::string& conninfo) {
    using R = core::Result<std::unique_ptr<RankingStore>>;
    std::unique_ptr<PostgresStore> store(new PostgresStore());
    store->conninfo_ = conninfo;
    Lease lease(*store);
    if (!lease.get()) return R::fail(lease.why());
    pg_conn* c = lease.get();
    Res lock(PQexec(c, (std::string("SELECT pg_advisory_lock(") + kSchemaLockKey + ")").c_str()));
    if (!lock.ok()) return R::fail("schema lock: " + error_of(c));
    std::string why;
    for (const char* sql : {kSchema, kOwnerColumns, kBuckets, kVersion}) {
        Res made(PQexec(c, sql));
        if (!made.ok()) { why = error_of(c); break; }
    }
    if (why.empty()) why = key_look_alikes(c);
    if (why.empty()) {
        // Older names get their key in registration order; a later look-alike keeps none.
        Res old(PQexec(c, "SELECT id, name FROM ranking_players WHERE name_key IS NULL ORDER BY id"));
        for (int i = 0; old.ok() && i < PQntuples(old.r); ++i) {
            auto n = normalize_nickname(std::string(PQgetvalue(old.r, i, 1), size_t(PQgetlength(old.r, i, 1))));
            if (!n) continue;
            Res set = exec(c, "UPDATE ranking_players SET name_key = $2 WHERE id = $1 AND NOT EXISTS "
                              "(SELECT 1 FROM ranking_players WHERE name_key = $2)",
                           {PQgetvalue(old.r, i, 0), n->key});
        }
        Res index(PQexec(c, kKeyIndex));
        if (!index.ok()) why = error_of(c);
    }
    Res unlock(PQexec(c, (std::string("SELECT pg_advisory_unlock(") + kSchemaLockKey + ")").c_str()));
    if (!why.empty()) return R::fail("schema: " + why);
    PostgresStore* raw = store.get();
    store->queue_ = std::make_unique<UploadQueue>([raw](std::vector<QueuedUpload>& group) { raw->write_group(group); });
    return std::unique_ptr<RankingStore>(std::move(store));
}

PostgresStore::~PostgresStore() {
    queue_.reset();   // writes what is queued while the pool still stands
    for (pg_conn* c : idle_) PQfinish(c);
}

pg_conn* PostgresStore::acquire(std::string& why, bool& reused, bool fresh_only) {
    reused = false;
    if (!fresh_only) {
        std::lock_guard lock(mutex_);
        while (!idle_.empty()) {
            // The most recently returned connection is taken first, as it is the least likely to
            // have been cut for idleness.
            pg_conn* c = idle_.back();
            idle_.pop_back();
            // This is the state libpq last saw and involves no round trip, so a link the server
            // has since closed can still pass. The reused flag tells Lease::run to expect that.
            if (PQstatus(c) == CONNECTION_OK) {
                reused = true;
                return c;
            }
            PQfinish(c);
        }
    }
    // The mutex is already released here, so a slow connect does not hold up other calls.
    pg_conn* c = PQconnectdb(conninfo_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        why = "cannot connect: " + error_of(c);
        PQfinish(c);
        return nullptr;
    }
    // Names travel as UTF-8 whatever the server's default is.
    PQsetClientEncoding(c, "UTF8");
    // Server notices ("already exists, skipping") are no faults; they stay off stderr.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    return c;
}

void PostgresStore::release(pg_conn* conn) {
    // A connection left inside a transaction, in a pipeline or broken is not reused.
    if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE ||
        PQpipelineStatus(conn) != PQ_PIPELINE_OFF) {
        PQfinish(conn);
        return;
    }
    std::lock_guard lock(mutex_);
    if (idle_.size() >= kMaxIdlePgConnections) {
        PQfinish(conn);
        return;
    }
    idle_.push_back(conn);
}

namespace {

// The id stays text, as it is only sent back as a parameter.
struct PgOwner {
    std::string id;
    Credential credential;
};

constexpr const char* kFindOwner = "SELECT id, secret_salt, secret_hash FROM ranking_players WHERE name = $1";

std::optional<PgOwner> owner_from(const Res& r) {
    // A failed query and an unknown name both give nullopt; callers that need to tell them apart
    // cannot do so from this.
    if (!r.ok() || PQntuples(r.r) != 1) return std::nullopt;
    PgOwner o;
    o.id = PQgetvalue(r.r, 0, 0);
    // libpq returns an empty string for NULL, so a row without an owner yields a credential whose
    // bound() is false.
    o.credential.salt = PQgetvalue(r.r, 0, 1);
    o.credential.digest = PQgetvalue(r.r, 0, 2);
    return o;
}

std::optional<PgOwner> find_owner(pg_conn* c, const std::string& name) {
    return owner_from(exec(c, kFindOwner, {name}));
}

}  // namespace

NameOutcome PostgresStore::do_register(const Nickname& name, const std::optional<Credential>& credential) {
    Lease lease(*this);
    if (!lease.get()) { core::log_warning(kWhere, lease.why()); return NameOutcome::failed; }
    // Without a target, a conflict on the name or on its folded key both mean the name is taken.
    Res r = credential
                ? lease.run("INSERT INTO ranking_players(name, name_key, name_look, secret_salt, secret_hash) "
                            "VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING",
                            {name.shown, name.key, name.look, credential->salt, credential->digest})
                : lease.run("INSERT INTO ranking_players(name, name_key, name_look) VALUES ($1, $2, $3) "
                            "ON CONFLICT DO NOTHING",
                            {name.shown, name.key, name.look});
    if (!r.ok()) {
        core::log_warning(kWhere, "register: " + error_of(lease.get()));
        return NameOutcome::failed;
    }
    return r.affected() == 1 ? NameOutcome::accepted : NameOutcome::exists;
}

NameOutcome PostgresStore::do_rename(const Nickname& old_name, const Nickname& new_name, const std::string& secret) {
    Lease lease(*this);
    if (!lease.get()) { core::log_warning(kWhere, lease.why()); return NameOutcome::failed; }
    auto owner = owner_from(lease.run(kFindOwner, {old_name.shown}));
    if (!owner || !may_rename(owner->credential, secret)) return NameOutcome::failed;
    if (old_name.shown == new_name.shown) return NameOutcome::exists;   // taken: by itself
    Res r = lease.run("UPDATE ranking_players SET name = $2, name_key = $3, name_look = $5 "
                      "WHERE id = $1 AND secret_hash = $4",
                      {owner->id, new_name.shown, new_name.key, owner->credential.digest, new_name.look});
    if (!r.ok()) {
        if (r.sqlstate() == "23505") return NameOutcome::exists;  // unique_violation
        core::log_warning(kWhere, "rename: " + error_of(lease.get()));
        return NameOutcome::failed;
    }
    if (r.affected() == 0) return NameOutcome::failed;      // renamed meanwhile
    return NameOutcome::accepted;
}

bool PostgresStore::do_upload(const Nickname& name, const Upload& u) {
    UploadWaiter wait;
    queue_->submit(QueuedUpload{name, u, &UploadWaiter::told, &wait});
    return wait.wait();
}

std::optional<bool> PostgresStore::do_upload_or_queue(Nickname name, const Upload& upload, UploadDone done,
                                                      void (*hold)(void*), void* context, bool) {
    hold(context);
    queue_->submit(QueuedUpload{std::move(name), upload, done, context});
    return std::nullopt;
}

void PostgresStore::write_group(std::vector<QueuedUpload>& group) {
    if (commit_group(group) || group.size() == 1) return;
    // One bad upload, or a conflict, must not cost the others theirs.
    for (QueuedUpload& u : group) commit_group(std::span(&u, 1));
}

bool PostgresStore::commit_group(std::span<QueuedUpload> group) {
    for (QueuedUpload& u : group) u.stored = false;
    Lease lease(*this);
    if (!lease.get()) { core::log_warning(kWhere, lease.why()); return false; }
    // The owner tests and the writes in one transaction; each update repeats its owner test, so
    // a secret bound by another service in between is respected all the same.
    if (Res begin = lease.run("BEGIN", {}); !begin.ok()) {
        core::log_warning(kWhere, "upload begin: " + error_of(lease.get()));
        return false;
    }
    pg_conn* c = lease.get();
    // The reason is the first failed result's when there is one: a pipeline's link keeps none.
    auto fail = [&](const char* what, const std::vector<Res>* results = nullptr) {
        std::string why = error_of(c);
        if (results)
            for (const Res& r : *results)
                if (!r.ok() && r.r && r.status() != PGRES_PIPELINE_ABORTED) {
                    why = PQresultErrorMessage(r.r);
                    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
                    break;
                }
        core::log_warning(kWhere, std::string(what) + ": " + why);
        // Out of a pipeline cut short, the link is not trusted with more: the pool drops it.
        if (PQpipelineStatus(c) == PQ_PIPELINE_OFF) Res end(PQexec(c, "ROLLBACK"));
        for (QueuedUpload& v : group) v.stored = false;
        return false;
    };
    // Two round trips for the group, whatever its size: the owners are read together, then the
    // updates and the COMMIT sent together.
    // The version row before any player's: each row's update takes it (its trigger) while
    // holding that row, so two services' groups would each hold a row the other waits for.
    // Taken first, it orders every group of every service.
    std::vector<Statement> reads;
    reads.reserve(group.size() + 1);
    reads.push_back({kBumpVersion, {}, 0});
    for (QueuedUpload& q : group) reads.push_back({kFindOwner, {q.name.shown}, 1});
    std::vector<Res> found;
    if (!run_pipelined(c, reads, found) || found.size() != reads.size()) return fail("upload owners", &found);
    for (const Res& r : found)
        if (!r.ok()) return fail("upload owners", &found);

    std::vector<Statement> writes;
    writes.reserve(group.size() + 1);
    std::vector<QueuedUpload*> written;   // the upload of each update, in order
    written.reserve(group.size());
    for (size_t i = 0; i < group.size(); ++i) {
        QueuedUpload& q = group[i];
        const Upload& u = q.upload;
        auto owner = owner_from(found[i + 1]);
        if (!owner && u.create_if_unknown) {
            Res add = exec(c, "INSERT INTO ranking_players(name, name_key, name_look) VALUES ($1, $2, $3) "
                              "ON CONFLICT DO NOTHING",
                           {q.name.shown, q.name.key, q.name.look});
            if (!add.ok()) return fail("upload add");
            owner = find_owner(c, q.name.shown);
        }
        if (!owner || !may_upload(owner->credential, u.secret)) continue;
        const bool bound = owner->credential.bound();
        writes.push_back({zone_update(u.zone, bound),
                          {owner->id, std::to_string(u.avatar), std::to_string(u.points), std::to_string(u.trophies),
                           bound ? owner->credential.digest : std::string()},
                          5});
        written.push_back(&q);
    }
    // Answered true only once the COMMIT's own result says so: a commit cut off unanswered counts
    // as not stored (the game sends it again, and the best is kept either way).
    writes.push_back({"COMMIT", {}, 0});
    std::vector<Res> done;
    if (!run_pipelined(c, writes, done) || done.size() != writes.size()) return fail("upload", &done);
    for (size_t i = 0; i < written.size(); ++i) {
        if (!done[i].ok()) return fail("upload", &done);
        written[i]->stored = done[i].affected() == 1;
    }
    const Res& commit = done.back();
    if (!commit.ok() || std::strcmp(PQcmdStatus(commit.r), "COMMIT") != 0) return fail("upload commit");
    return true;
}

std::optional<RateVerdict> PostgresStore::take(Budget budget, const std::string& address, const BucketRate& rate) {
    Lease lease(*this);
    if (!lease.get()) return std::nullopt;
    char burst[32], per_second[32];
    std::snprintf(burst, sizeof burst, "%.17g", rate.burst);
    std::snprintf(per_second, sizeof per_second, "%.17g", rate.per_second);
    const std::string name = budget_name(budget);
    Res r = lease.run(kTakeToken, {name, address, burst, per_second});
    if (!r.ok()) {
        core::log_warning(kWhere, "rate bucket: " + error_of(lease.get()));
        return std::nullopt;
    }
    if (++takes_ % kTakesPerSweep == 0) Res swept(PQexec(lease.get(), kDropFullBuckets));
    if (PQntuples(r.r) == 1) return RateVerdict{};
    Res left = lease.run(kTokensNow, {name, address, burst, per_second});
    double tokens = 0;
    if (left.ok() && PQntuples(left.r) == 1) tokens = std::strtod(PQgetvalue(left.r, 0, 0), nullptr);
    return RateVerdict{false, seconds_until_token(std::min(tokens, 0.999), rate)};
}

std::optional<uint64_t> PostgresStore::change_stamp() {
    Lease lease(*this);
    if (!lease.get()) return std::nullopt;
    Res r = lease.run(kVersionNow, {});
    if (!r.ok() || PQntuples(r.r) != 1) return std::nullopt;
    return fnv1a(PQgetvalue(r.r, 0, 0), size_t(PQgetlength(r.r, 0, 0)));
}

core::Result<std::vector<Entry>> PostgresStore::entries_with_stamp(std::optional<uint64_t>& stamp) {
    stamp.reset();
    // One snapshot for the stamp and the rows: the rows are exactly what that stamp names.
    {
        Lease lease(*this);
        if (!lease.get()) return core::Result<std::vector<Entry>>::fail(lease.why());
        Res begin = lease.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {});
        if (begin.ok()) {
            Res s = exec(lease.get(), kVersionNow, {});
            auto rows = read_entries(lease.get());
            Res end(PQexec(lease.get(), "COMMIT"));
            if (rows && s.ok() && PQntuples(s.r) == 1 && end.ok())
                stamp = fnv1a(PQgetvalue(s.r, 0, 0), size_t(PQgetlength(s.r, 0, 0)));
            return rows;
        }
    }
    return entries();
}

core::Result<std::vector<Entry>> PostgresStore::entries() {
    Lease lease(*this);
    if (!lease.get()) return core::Result<std::vector<Entry>>::fail(lease.why());
    // A dead pooled link is replaced once by run(); then the rows are read on the new one.
    Res probe = lease.run("SELECT 1", {});
    if (!probe.ok()) return core::Result<std::vector<Entry>>::fail(error_of(lease.get()));
    return read_entries(lease.get());
}

}  // namespace aranea::ranking_server
