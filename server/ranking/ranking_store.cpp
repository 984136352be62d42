#include "server/ranking/ranking_store.h"

#include "server/ranking/postgres_store.h"
#include "server/ranking/sqlite_store.h"

namespace aranea::ranking_server {

NameOutcome RankingStore::register_name(const std::string& name, const std::string& secret) {
    auto n = normalize_nickname(name);
    if (!n || (!secret.empty() && !is_valid_secret(secret))) return NameOutcome::failed;
    std::optional<Credential> credential;
    if (!secret.empty()) {
        credential = make_credential(secret);
        if (!credential) return NameOutcome::failed;
    }
    return do_register(*n, credential);
}

NameOutcome RankingStore::rename(const std::string& old_name, const std::string& new_name,
                                 const std::string& secret) {
    auto o = normalize_nickname(old_name);
    auto n = normalize_nickname(new_name);
    if (!o || !n || (!secret.empty() && !is_valid_secret(secret))) return NameOutcome::failed;
    return do_rename(*o, *n, secret);
}

bool RankingStore::upload(const Upload& u) {
    auto n = normalize_nickname(u.name);
    if (!n || u.zone < 1 || u.zone > kZones) return false;
    if (!u.secret.empty() && !is_valid_secret(u.secret)) return false;
    return do_upload(*n, u);
}

bool may_upload(const Credential& stored, const std::string& secret) {
    if (!stored.bound()) return true;
    return !secret.empty() && secret_matches(stored, secret);
}

bool may_rename(const Credential& stored, const std::string& secret) {
    return stored.bound() && !secret.empty() && secret_matches(stored, secret);
}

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
