// An SQLite database file: open or create by path, run statements with bound values, transactions.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/status.h"
#include "platform/db/statement.h"

namespace aranea::db {

// Milliseconds a statement waits for another connection's lock before it fails.
inline constexpr int kDefaultBusyTimeoutMs = 5000;

class Database {
public:
    enum class Mode { read_write_create, read_write, read_only };

    Database();
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (or, in read_write_create, creates) the file at path; ":memory:" is a private in-memory db.
    [[nodiscard]] static core::Result<Database> open(const std::string& path,
                                                    Mode mode = Mode::read_write_create);
    bool is_open() const;
    // Closes the file; statements prepared from it must be gone already. Safe to call twice.
    void close();

    // Runs one or more statements that take no values (schema, pragmas).
    core::Status exec_script(const std::string& sql);
    // Prepares one statement; bind values to it, never splice them into sql.
    [[nodiscard]] core::Result<Statement> prepare(std::string_view sql);

    // Rows changed by the last insert/update/delete of this connection.
    int64_t changes() const;
    int64_t last_insert_id() const;
    // Message of the last failure on this connection (for logs).
    std::string last_error() const;

    core::Status begin();     // BEGIN IMMEDIATE: takes the write lock now, so it cannot fail later
    core::Status commit();
    core::Status rollback();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::db
