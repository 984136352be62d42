/*
 * Wraps one sqlite3 connection behind a movable handle. open() produces a Database whose Impl owns
 * the connection, and every other method checks is_open() first, so a default-constructed, closed
 * or moved-from object reports failure or zero instead of reaching sqlite. Scripts and the
 * transaction calls run through exec_script(), while prepare() hands out Statements that hold the
 * same raw connection pointer.
 */
#include "platform/db/database.h"

#include <sqlite3.h>

#include "platform/db/statement_impl.h"

namespace aranea::db {

struct Database::Impl {
    sqlite3* db = nullptr;
    ~Impl() {
        // close_v2 defers the close until the last statement is finalised, so order cannot crash.
        if (db) sqlite3_close_v2(db);
    }
};

// These are defaulted here rather than in the header because unique_ptr needs the complete Impl to
// destroy it.
Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;

core::Result<Database> Database::open(const std::string& path, Mode mode) {
    int flags = SQLITE_OPEN_FULLMUTEX;
    // Without the CREATE flag a missing file makes the open fail instead of leaving a new empty
    // database behind.
    switch (mode) {
        case Mode::read_write_create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case Mode::read_write: flags |= SQLITE_OPEN_READWRITE; break;
        case Mode::read_only: flags |= SQLITE_OPEN_READONLY; break;
    }
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite usually hands back a handle even when opening fails, so the message is read from
        // it first and the handle is then closed. Only when there is no handle does the text come
        // from the bare result code.
        std::string why = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        if (handle) sqlite3_close_v2(handle);
        return core::Result<Database>::fail("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(handle, kDefaultBusyTimeoutMs);
    // With extended codes on, a failed step returns more than the primary code, which is why
    // Statement::failed_on_constraint() masks the value.
    sqlite3_extended_result_codes(handle, 1);
    Database d;
    d.impl_ = std::make_unique<Impl>();
    d.impl_->db = handle;
    return d;
}

bool Database::is_open() const { return impl_ && impl_->db; }

void Database::close() { impl_.reset(); }

core::Status Database::exec_script(const std::string& sql) {
    if (!is_open()) return core::Status::fail("database not open");
    char* err = nullptr;
    // sqlite stops at the first failing statement, and those before it keep their effect unless a
    // transaction is rolled back. The message is sqlite's own allocation, so it is copied before
    // sqlite3_free.
    if (sqlite3_exec(impl_->db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : "unknown error";
        sqlite3_free(err);
        return core::Status::fail(why);
    }
    return core::Status::ok();
}

core::Result<Statement> Database::prepare(std::string_view sql) {
    if (!is_open()) return core::Result<Statement>::fail("database not open");
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(impl_->db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    // Empty or comment-only SQL compiles to SQLITE_OK with a null statement, so that case is
    // turned into a failure too. The length is passed explicitly, so sql needs no terminator.
    if (rc != SQLITE_OK || !stmt) {
        if (stmt) sqlite3_finalize(stmt);
        return core::Result<Statement>::fail(std::string("cannot prepare: ") + sqlite3_errmsg(impl_->db));
    }
    auto impl = std::make_unique<Statement::Impl>();
    impl->db = impl_->db;
    impl->stmt = stmt;
    return Statement(std::move(impl));
}

int64_t Database::changes() const { return is_open() ? sqlite3_changes(impl_->db) : 0; }

int64_t Database::last_insert_id() const {
    return is_open() ? sqlite3_last_insert_rowid(impl_->db) : 0;
}

std::string Database::last_error() const {
    return is_open() ? sqlite3_errmsg(impl_->db) : "database not open";
}

core::Status Database::begin() { return exec_script("BEGIN IMMEDIATE"); }
core::Status Database::commit() { return exec_script("COMMIT"); }
core::Status Database::rollback() { return exec_script("ROLLBACK"); }

}  // namespace aranea::db
