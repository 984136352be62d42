/*
 * Runs one compiled statement: values are bound, step() moves through the rows, the column readers
 * look at the current row, and reset() makes it ready for another round. Only step() records a
 * failure, storing message and code in Impl, where last_error() and failed_on_constraint() read
 * them. A default-constructed or moved-from Statement has no Impl, and each method answers for
 * that case without calling sqlite.
 */
#include "platform/db/statement.h"

#include <sqlite3.h>

#include "platform/db/statement_impl.h"

namespace aranea::db {

Statement::Statement() = default;
Statement::Statement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Statement::~Statement() = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

Statement::Impl::~Impl() {
    if (stmt) sqlite3_finalize(stmt);
}

// sqlite refuses to bind once the statement has been stepped, so call reset() before binding
// values for another run.
bool Statement::bind(int index, int64_t value) {
    return impl_ && sqlite3_bind_int64(impl_->stmt, index, value) == SQLITE_OK;
}

bool Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT: sqlite copies, so the caller's buffer may go away before step().
    return impl_ && sqlite3_bind_text(impl_->stmt, index, text.data(), static_cast<int>(text.size()),
                                      SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bind_null(int index) {
    return impl_ && sqlite3_bind_null(impl_->stmt, index) == SQLITE_OK;
}

Statement::Step Statement::step() {
    if (!impl_) return Step::error;
    int rc = sqlite3_step(impl_->stmt);
    if (rc == SQLITE_ROW) return Step::row;
    if (rc == SQLITE_DONE) return Step::done;
    // The message is copied at once because the connection's error text is replaced by later calls
    // on it. Both fields then stay until another step fails; reset() does not clear them.
    impl_->error = sqlite3_errmsg(impl_->db);
    impl_->error_code = rc;
    return Step::error;
}

// Rows are stepped over and discarded, so a statement that does return some still runs to its end.
core::Status Statement::run() {
    Step s = step();
    while (s == Step::row) s = step();
    if (s == Step::error) return core::Status::fail(last_error());
    return core::Status::ok();
}

void Statement::reset() {
    if (!impl_) return;
    sqlite3_reset(impl_->stmt);
    // sqlite3_reset alone keeps the old values. After clearing, a parameter that is not bound
    // again counts as NULL.
    sqlite3_clear_bindings(impl_->stmt);
}

int Statement::column_count() const { return impl_ ? sqlite3_column_count(impl_->stmt) : 0; }

bool Statement::column_is_null(int index) const {
    return !impl_ || sqlite3_column_type(impl_->stmt, index) == SQLITE_NULL;
}

int64_t Statement::column_int(int index) const {
    return impl_ ? sqlite3_column_int64(impl_->stmt, index) : 0;
}

std::string Statement::column_text(int index) const {
    if (!impl_) return {};
    const unsigned char* p = sqlite3_column_text(impl_->stmt, index);
    if (!p) return {};
    // The byte count is asked for after the text call, so it measures the UTF-8 form, and text
    // with embedded zero bytes is kept whole.
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<size_t>(sqlite3_column_bytes(impl_->stmt, index)));
}

std::string Statement::last_error() const {
    if (!impl_) return "statement not prepared";
    return impl_->error;
}

bool Statement::failed_on_constraint() const {
    // The low byte of an extended code is its primary code: a UNIQUE violation is 2067, and 2067 &
    // 0xff is 19, SQLITE_CONSTRAINT.
    return impl_ && (impl_->error_code & 0xff) == SQLITE_CONSTRAINT;
}

}  // namespace aranea::db
