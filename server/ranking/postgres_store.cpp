#include "server/ranking/postgres_store.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

#include "platform/core/log.h"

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

// One statement per zone; each is a single atomic upsert, so concurrent uploads from any number
// of services never lose a row or duplicate a name.
const char* const kUpsert[kZones] = {
    "INSERT INTO ranking_players(name, avatar, p1, c1) VALUES ($1, $2, $3, $4) ON CONFLICT (name) "
    "DO UPDATE SET avatar = EXCLUDED.avatar, p1 = EXCLUDED.p1, c1 = EXCLUDED.c1",
    "INSERT INTO ranking_players(name, avatar, p2, c2) VALUES ($1, $2, $3, $4) ON CONFLICT (name) "
    "DO UPDATE SET avatar = EXCLUDED.avatar, p2 = EXCLUDED.p2, c2 = EXCLUDED.c2",
    "INSERT INTO ranking_players(name, avatar, p3, c3) VALUES ($1, $2, $3, $4) ON CONFLICT (name) "
    "DO UPDATE SET avatar = EXCLUDED.avatar, p3 = EXCLUDED.p3, c3 = EXCLUDED.c3",
    "INSERT INTO ranking_players(name, avatar, p4, c4) VALUES ($1, $2, $3, $4) ON CONFLICT (name) "
    "DO UPDATE SET avatar = EXCLUDED.avatar, p4 = EXCLUDED.p4, c4 = EXCLUDED.c4",
    "INSERT INTO ranking_players(name, avatar, p5, c5) VALUES ($1, $2, $3, $4) ON CONFLICT (name) "
    "DO UPDATE SET avatar = EXCLUDED.avatar, p5 = EXCLUDED.p5, c5 = EXCLUDED.c5",
};

// Owns one PGresult.
struct Res {
    PGresult* r = nullptr;
    explicit Res(PGresult* p) : r(p) {}
    ~Res() { if (r) PQclear(r); }
    Res(Res&& o) noexcept : r(o.r) { o.r = nullptr; }
    Res& operator=(Res&& o) noexcept {
        if (this != &o) { if (r) PQclear(r); r = o.r; o.r = nullptr; }
        return *this;
    }
    Res(const Res&) = delete;
    Res& operator=(const Res&) = delete;
    ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
    bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
    std::string sqlstate() const {
        const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        return s ? s : "";
    }
    int64_t affected() const {
        const char* s = r ? PQcmdTuples(r) : "";
        int64_t v = 0;
        std::from_chars(s, s + std::strlen(s), v);
        return v;
    }
};

// Values are bound by position as text; they never enter the SQL text.
Res exec(pg_conn* c, const char* sql, std::initializer_list<std::string> params) {
    const char* values[8];
    int n = 0;
    for (const std::string& p : params) values[n++] = p.c_str();
    return Res(PQexecParams(c, sql, n, nullptr, values, nullptr, nullptr, 0));
}

std::string error_of(pg_conn* c) {
    std::string e = c ? PQerrorMessage(c) : "no connection";
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return e;
}

int64_t int_at(PGresult* r, int row, int col) {
    const char* s = PQgetvalue(r, row, col);
    int64_t v = 0;
    std::from_chars(s, s + PQgetlength(r, row, col), v);
    return v;
}

}  // namespace

// A pooled connection for one store call; returned to the pool on scope exit.
class PostgresStore::Lease {
public:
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
        if (!r.ok() && reused_ && PQstatus(conn_) == CONNECTION_BAD) {
            PQfinish(conn_);
            conn_ = store_.acquire(why_, reused_, /*fresh_only=*/true);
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
    Res made(PQexec(c, kSchema));
    std::string why = made.ok() ? "" : error_of(c);
    Res unlock(PQexec(c, (std::string("SELECT pg_advisory_unlock(") + kSchemaLockKey + ")").c_str()));
    if (!why.empty()) return R::fail("schema: " + why);
    return std::unique_ptr<RankingStore>(std::move(store));
}

PostgresStore::~PostgresStore() {
    for (pg_conn* c : idle_) PQfinish(c);
}

pg_conn* PostgresStore::acquire(std::string& why, bool& reused, bool fresh_only) {
    reused = false;
    if (!fresh_only) {
        std::lock_guard lock(mutex_);
        while (!idle_.empty()) {
            pg_conn* c = idle_.back();
            idle_.pop_back();
            if (PQstatus(c) == CONNECTION_OK) {
                reused = true;
                return c;
            }
            PQfinish(c);
        }
    }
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
    // A connection left inside a transaction or broken is not reused.
    if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE) {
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

NameOutcome PostgresStore::register_name(const std::string& name) {
    Lease lease(*this);
    if (!lease.get()) { core::log_warning(kWhere, lease.why()); return NameOutcome::failed; }
    Res r = lease.run("INSERT INTO ranking_players(name) VALUES ($1) ON CONFLICT (name) DO NOTHING", {name});
    if (!r.ok()) {
        core::log_warning(kWhere, "register: " + error_of(lease.get()));
        return NameOutcome::failed;
    }
    return r.affected() == 1 ? NameOutcome::accepted : NameOutcome::exists;
}

NameOutcome PostgresStore::rename(const std::string& old_name, const std::string& new_name) {
    Lease lease(*this);
    if (!lease.get()) { core::log_warning(kWhere, lease.why()); return NameOutcome::failed; }
    Res r = lease.run("UPDATE ranking_players SET name = $2 WHERE name = $1", {old_name, new_name});
    if (!r.ok()) {
        if (r.sqlstate() == "23505") return NameOutcome::exists;  // unique_violation
        core::log_warning(kWhere, "rename: " + error_of(lease.get()));
        return NameOutcome::failed;
    }
    if (r.affected() == 0) return NameOutcome::failed;      // old name unknown
    if (old_name == new_name) return NameOutcome::exists;   // the new name is taken: by itself
    return NameOutcome::accepted;
}

bool PostgresStore::upload(const Upload& u) {
    if (u.zone < 1 || u.zone > kZones) return false;
    Lease lease(*this);
    if (!lease.get()) { core::log_warning(kWhere, lease.why()); return false; }
    Res r = lease.run(kUpsert[u.zone - 1],
                 {u.name, std::to_string(u.avatar), std::to_string(u.points), std::to_string(u.trophies)});
    if (!r.ok()) {
        core::log_warning(kWhere, "upload: " + error_of(lease.get()));
        return false;
    }
    return true;
}

core::Result<std::vector<Entry>> PostgresStore::entries() {
    using R = core::Result<std::vector<Entry>>;
    Lease lease(*this);
    if (!lease.get()) return R::fail(lease.why());
    Res r = lease.run(
        "SELECT name, p1, c1, p2, c2, p3, c3, p4, c4, p5, c5, avatar FROM ranking_players ORDER BY id", {});
    if (!r.ok()) return R::fail(error_of(lease.get()));
    int rows = PQntuples(r.r);
    std::vector<Entry> out;
    out.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        Entry e;
        e.name.assign(PQgetvalue(r.r, i, 0), static_cast<size_t>(PQgetlength(r.r, i, 0)));
        for (int z = 0; z < kZones; ++z) {
            e.points[z] = int_at(r.r, i, 1 + 2 * z);
            e.trophies[z] = int_at(r.r, i, 2 + 2 * z);
        }
        e.avatar = int_at(r.r, i, 11);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace aranea::ranking_server
