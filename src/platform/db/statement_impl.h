// Private: the sqlite handles behind a Statement (shared by database.cpp and statement.cpp).
#pragma once
#include <string>

#include "platform/db/statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace aranea::db {

struct Statement::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::string error;
    int error_code = 0;
    ~Impl();
};

}  // namespace aranea::db
