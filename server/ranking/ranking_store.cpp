#include "server/ranking/ranking_store.h"

#include <filesystem>

#include "platform/core/log.h"
#include "server/ranking/postgres_store.h"
#include "server/ranking/sqlite_store.h"

namespace aranea::ranking_server {

NameOutcome RankingStore::register_name(const std::string& name, const std::string& secret) {
    auto n = normalize_nickname(name);
    if (!n || (!secret.empty() && !is_valid_secret(secret))) return NameOutcome::failed;
    std::optional<Credential> credential;
    if (!secret.empty()) {
        credential = make_credential(secret);
        // Going on without the credential would leave the name bound to nobody although the caller
        // sent a secret.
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

namespace {

// The upload's name as stored, or nullopt when the upload is invalid.
std::optional<Nickname> checked_upload(const Upload& u) {
    // An upload finds a stored name by its exact form; only a name it may create needs its looks.
    auto n = normalize_nickname(u.name, u.create_if_unknown);
    if (!n || u.zone < 1 || u.zone > kZones) return std::nullopt;
    if (!u.secret.empty() && !is_valid_secret(u.secret)) return std::nullopt;
    return n;
}

}  // namespace

bool RankingStore::upload(const Upload& u) {
    auto n = checked_upload(u);
    return n && do_upload(*n, u);
}

std::optional<bool> RankingStore::upload_or_queue(const Upload& u, UploadDone done, void (*hold)(void*),
                                                  void* context, bool may_wait) {
    auto n = checked_upload(u);
    if (!n) return false;
    return do_upload_or_queue(std::move(*n), u, done, hold, context, may_wait);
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

core::Result<std::unique_ptr<RankingStore>> open_embedded_store(const std::string& path) {
    std::string why;
    {
        auto store = SqliteStore::open(path);
        if (store) {
            auto rows = store.value()->entries();
            if (rows) return store;
            why = rows.why();
        } else {
            why = store.why();
        }
    }
    std::error_code ec;
    std::string aside;
    for (int i = 0; i < 10 && aside.empty(); ++i) {
        std::string to = path + ".damaged" + (i ? std::to_string(i) : "");
        if (!std::filesystem::exists(to, ec)) aside = to;
    }
    if (aside.empty()) return core::Result<std::unique_ptr<RankingStore>>::fail(why + " (ten damaged copies kept already)");
    std::filesystem::rename(path, aside, ec);
    if (ec) return core::Result<std::unique_ptr<RankingStore>>::fail(why + "; cannot be set aside: " + ec.message());
    for (const char* journal : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(path + journal, ignored)) std::filesystem::rename(path + journal, aside + journal, ignored);
    }
    core::log_warning("ranking", path + " is damaged (" + why + "); kept as " + aside + ", starting a new one");
    return SqliteStore::open(path);
}

}  // namespace aranea::ranking_server
