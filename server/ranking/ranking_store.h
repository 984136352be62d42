// Where the ranking lives: the store interface the service talks to, and opening one by address.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "server/ranking/input_rules.h"
#include "server/ranking/name_secret.h"
#include "server/ranking/rate_limits.h"
#include "server/ranking/ranking_entry.h"
#include "server/ranking/upload_queue.h"

namespace aranea::ranking_server {

enum class NameOutcome { accepted, exists, failed };

// Names are normalised here (see normalize_nickname) and unique by their folded key. A name
// registered with a secret is bound to it: renaming it or uploading for it needs the secret.
// A name bound to nobody (registered without a secret, or stored before secrets) stays so:
// nothing proves who owns it, so no secret binds it later and nobody renames it; uploads for
// it keep the best, with or without a secret. Uploads keep the best score per zone and
// the highest trophy count. Implementations are safe to call from many request threads at once,
// and keep these rules and every accepted upload even when several services share one database.
class RankingStore {
public:
    virtual ~RankingStore() = default;
    // Adds name with zero values: accepted, exists (taken, in any letter case), or failed
    // (invalid name or secret, store error). An empty secret leaves the name bound to nobody.
    NameOutcome register_name(const std::string& name, const std::string& secret = {});
    // Renames keeping the values: accepted, exists (new name taken, or equal to the old one),
    // failed (old name unknown or bound to nobody, wrong or missing secret, invalid, store error).
    NameOutcome rename(const std::string& old_name, const std::string& new_name, const std::string& secret = {});
    // Stores one zone's values and the avatar; false for an invalid name, a bound name without
    // its secret, an unknown name (unless create_if_unknown), or a store error.
    bool upload(const Upload& upload);
    // As upload, when it can be answered at once (the upload is invalid, or may_wait: the caller
    // has nothing else to serve and waits for the group here). Else calls hold(context), queues
    // this one for the store's writer and returns nullopt; done(context, stored) then comes
    // once, from the thread that wrote it.
    std::optional<bool> upload_or_queue(const Upload& upload, UploadDone done, void (*hold)(void*), void* context,
                                        bool may_wait = false);
    // Every entry in registration order; a failure when the store cannot be read.
    virtual core::Result<std::vector<Entry>> entries() = 0;
    // A value that differs whenever the stored data may have changed since it was read (writes of
    // any connection count); read it before entries(), and a document built from those entries is
    // current while the value stays. nullopt: the store cannot tell, so nothing may be cached.
    virtual std::optional<uint64_t> change_stamp() { return std::nullopt; }
    // The entries with a stamp that holds exactly for them (see change_stamp).
    virtual core::Result<std::vector<Entry>> entries_with_stamp(std::optional<uint64_t>& stamp) {
        stamp = change_stamp();
        return entries();
    }
    // Where request budgets are shared with the other services on this store; null: each
    // service keeps its own in memory.
    virtual SharedBuckets* shared_buckets() { return nullptr; }
    // Transactions uploads were written in so far (fewer than uploads when they were grouped).
    virtual uint64_t upload_groups() const { return 0; }
    // For logs: "sqlite <path>" or "postgresql" (never a password).
    virtual std::string describe() const = 0;

protected:
    // The checked, normalised forms of the three writes; secret is empty or valid.
    virtual NameOutcome do_register(const Nickname& name, const std::optional<Credential>& credential) = 0;
    virtual NameOutcome do_rename(const Nickname& old_name, const Nickname& new_name, const std::string& secret) = 0;
    virtual bool do_upload(const Nickname& name, const Upload& upload) = 0;
    // The checked form of upload_or_queue; the default writes at once.
    virtual std::optional<bool> do_upload_or_queue(Nickname name, const Upload& upload, UploadDone, void (*)(void*),
                                                   void*, bool /*may_wait*/) {
        return do_upload(name, upload);
    }
};

// The rule for an upload to an existing name: allowed when the name is bound to nobody, or the
// secret matches its credential.
bool may_upload(const Credential& stored, const std::string& secret);
// The rule for a rename: only the holder of a bound name's secret.
bool may_rename(const Credential& stored, const std::string& secret);

// True when the --db value names a PostgreSQL database rather than a file.
bool is_postgres_address(const std::string& db);

// Opens (creating the schema if missing) the SQLite file or the PostgreSQL database named by db.
core::Result<std::unique_ptr<RankingStore>> open_store(const std::string& db);

// The game's own SQLite store at path: one that cannot be opened or read is moved aside (with
// its journal files) as "<path>.damaged" (the first free name) and a new one made, so a
// damaged file costs its rows once instead of the ranking at every start.
core::Result<std::unique_ptr<RankingStore>> open_embedded_store(const std::string& path);

}  // namespace aranea::ranking_server
