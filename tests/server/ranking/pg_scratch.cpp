/*
 * Gives each PgScratch object a PostgreSQL schema for its lifetime: the constructor creates it and
 * builds a connection string confined to it, and the destructor drops it. Statements go through
 * one helper that connects, executes and disconnects, so no session stays open between calls. A
 * failed creation is kept as text, which also turns the drop off.
 */
#include "server/ranking/pg_scratch.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

namespace aranea::test {
namespace {

bool run(const std::string& conninfo, const std::string& sql, std::string& why, std::string* value) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        why = PQerrorMessage(c);
        PQfinish(c);
        return false;
    }
    // Discards server notices, which libpq would otherwise print to stderr.
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    ExecStatusType st = PQresultStatus(r);
    bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!ok) why = PQerrorMessage(c);
    // The caller's string is left as it was when the statement returns no row.
    if (ok && value && PQntuples(r) > 0 && PQnfields(r) > 0) *value = PQgetvalue(r, 0, 0);
    PQclear(r);
    PQfinish(c);
    return ok;
}

}  // namespace

std::optional<std::string> PgScratch::base() {
    const char* v = std::getenv("ARANEA_TEST_PG");
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

PgScratch::PgScratch(const std::string& base) : base_(base) {
    static std::atomic<int> counter{0};
    std::random_device rd;
    schema_ = "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
              std::to_string(rd() % 1000000);
    // Keyword form takes another keyword; the URI form takes a query parameter.
    if (base.starts_with("postgres://") || base.starts_with("postgresql://")) {
        // The URI form needs the inner equals sign written as %3D, and joins with "&" if base
        // already has a query.
        conninfo_ = base + (base.find('?') == std::string::npos ? "?" : "&") +
                    "options=-csearch_path%3D" + schema_ + "&application_name=" + schema_;
    } else {
        conninfo_ = base + " options='-csearch_path=" + schema_ + "' application_name=" + schema_;
    }
    std::string why;
    if (!run(base_, "CREATE SCHEMA " + schema_, why, nullptr)) why_ = "cannot create schema: " + why;
}

PgScratch::~PgScratch() {
    std::string why;
    if (ok()) (void)run(base_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE", why, nullptr);
}

bool PgScratch::exec(const std::string& sql, std::string* first_value) {
    std::string why;
    return run(conninfo_, sql, why, first_value);
}

}  // namespace aranea::test
