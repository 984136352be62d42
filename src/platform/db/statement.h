// One prepared SQL statement: bind values by position (from 1), step through rows, read columns.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace aranea::db {

class Statement {
public:
    enum class Step { row, done, error };

    Statement();
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binding copies the value; index counts from 1. False when the index is out of range.
    bool bind(int index, int64_t value);
    bool bind(int index, std::string_view text);
    bool bind_null(int index);
    // Chained binding of several values from index 1 on; false when any bind failed.
    template <class... Args>
    bool bind_all(const Args&... args) {
        int i = 0;
        return (bind_one(++i, args) && ...);
    }

    // Advances: row (columns readable), done (no more rows / statement finished) or error.
    Step step();
    // Runs a statement that returns no rows; ok when it finished.
    core::Status run();
    // Ready to run again with new values (bindings cleared).
    void reset();

    int column_count() const;
    bool column_is_null(int index) const;   // index counts from 0
    int64_t column_int(int index) const;    // 0 for null
    std::string column_text(int index) const;  // empty for null

    // Message of the last failure (for logs).
    std::string last_error() const;
    // The last failure broke a UNIQUE / NOT NULL / CHECK constraint (e.g. a duplicate key).
    bool failed_on_constraint() const;

private:
    friend class Database;
    struct Impl;
    explicit Statement(std::unique_ptr<Impl> impl);
    bool bind_one(int i, int64_t v) { return bind(i, v); }
    bool bind_one(int i, int v) { return bind(i, static_cast<int64_t>(v)); }
    bool bind_one(int i, std::string_view v) { return bind(i, v); }
    bool bind_one(int i, const std::string& v) { return bind(i, std::string_view(v)); }
    bool bind_one(int i, const char* v) { return bind(i, std::string_view(v)); }
    bool bind_one(int i, std::nullopt_t) { return bind_null(i); }
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::db
