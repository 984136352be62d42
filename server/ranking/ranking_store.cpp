#include "server/ranking/ranking_store.h"

#include "server/ranking/postgres_store.h"
#include "server/ranking/sqlite_store.h"

namespace aranea::ranking_server {

bool is_postgres_address(const std::string& db) {
    return db.starts_with("postgres://") || db.starts_with("postgresql://") ||
           db.find("host=") != std::string::npos || db.find("dbname=") != std::string::npos;
}

core::Result<std::unique_ptr<RankingStore>> open_store(const std::string& db) {
    if (db.empty()) return core::Result<std::unique_ptr<RankingStore>>::fail("no database given");
    if (is_postgres_address(db)) return PostgresStore::open(db);
    return SqliteStore::open(db);
}

}  // namespace aranea::ranking_server
