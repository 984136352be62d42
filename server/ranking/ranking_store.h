// Where the ranking lives: the store interface the service talks to, and opening one by address.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "server/ranking/ranking_entry.h"

namespace aranea::ranking_server {

enum class NameOutcome { accepted, exists, failed };

// Implementations are safe to call from many request threads at once, and keep the nickname
// unique and every accepted upload even when several services share one database.
class RankingStore {
public:
    virtual ~RankingStore() = default;
    // Adds name with zero values: accepted, exists (taken), or failed (store error).
    virtual NameOutcome register_name(const std::string& name) = 0;
    // Renames keeping the values: accepted, exists (new name taken, or equal to the old one),
    // failed (old name unknown, or store error).
    virtual NameOutcome rename(const std::string& old_name, const std::string& new_name) = 0;
    // Stores one zone's score and trophies and the avatar; creates the entry for an unknown name.
    virtual bool upload(const Upload& upload) = 0;
    // Every entry in registration order; a failure when the store cannot be read.
    virtual core::Result<std::vector<Entry>> entries() = 0;
    // A value that differs whenever the stored data may have changed since it was read (writes of
    // any connection count); read it before entries(), and a document built from those entries is
    // current while the value stays. nullopt: the store cannot tell, so nothing may be cached.
    virtual std::optional<uint64_t> change_stamp() { return std::nullopt; }
    // For logs: "sqlite <path>" or "postgresql" (never a password).
    virtual std::string describe() const = 0;
};

// True when the --db value names a PostgreSQL database rather than a file.
bool is_postgres_address(const std::string& db);

// Opens (creating the schema if missing) the SQLite file or the PostgreSQL database named by db.
core::Result<std::unique_ptr<RankingStore>> open_store(const std::string& db);

}  // namespace aranea::ranking_server
