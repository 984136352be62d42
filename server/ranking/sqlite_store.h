// The ranking kept in one SQLite file: zero set-up, one process (embedded or standalone).
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/db/database.h"
#include "server/ranking/ranking_store.h"
#include "server/ranking/spinning_mutex.h"

namespace aranea::ranking_server {

// Owners an upload group remembers at most before it forgets them all (rows).
inline constexpr size_t kMaxKnownOwners = 65536;

class SqliteStore final : public RankingStore {
public:
    // Opens or creates the file and its table.
    static core::Result<std::unique_ptr<RankingStore>> open(const std::string& path);
    ~SqliteStore() override;   // writes the queued uploads first

    core::Result<std::vector<Entry>> entries() override;
    std::optional<uint64_t> change_stamp() override;
    std::string describe() const override { return "sqlite " + path_; }
    uint64_t upload_groups() const override { return queue_ ? queue_->groups() : 0; }

protected:
    NameOutcome do_register(const Nickname& name, const std::optional<Credential>& credential) override;
    NameOutcome do_rename(const Nickname& old_name, const Nickname& new_name, const std::string& secret) override;
    // Both go through the writer's queue: a caller's upload shares a transaction with others.
    bool do_upload(const Nickname& name, const Upload& upload) override;
    std::optional<bool> do_upload_or_queue(Nickname name, const Upload& upload, UploadDone done,
                                           void (*hold)(void*), void* context, bool may_wait) override;

private:
    SqliteStore() = default;
    struct Owner { int64_t id = 0; std::string key; Credential credential; };
    // The row of an exact stored name; nullopt when unknown or unreadable.
    std::optional<Owner> find(const std::string& name);
    // As find, from the owners known since the file last changed under another connection; the
    // entry lives until owners_ next changes. null when unknown or unreadable.
    const Owner* owner_of(const std::string& name);
    enum class Written { stored, refused, failed };
    // The upload's reads and writes; mutex_ held, inside a group's transaction.
    Written upload_locked(const Nickname& name, const Upload& upload);
    // The writer's group: one transaction; when any part of it fails, each upload on its own.
    void write_group(std::vector<QueuedUpload>& group);
    // One transaction of uploads; false (nothing kept) when it could not be committed whole.
    bool commit_group(std::span<QueuedUpload> group);
    // The statement of sql (a fixed string of this file), prepared once and reset for reuse.
    db::Statement* cached(const char* sql);
    std::string path_;
    SpinningMutex mutex_;   // one connection, its statements used by one request at a time
    db::Database db_;
    std::map<const char*, db::Statement> statements_;   // after db_: finalized before it closes
    uint64_t own_writes_ = 0;   // this connection's writes: the file's data_version skips them
    bool group_changed_ = false;   // the group being written changed a row (mutex_ held)
    // Owners read by upload groups, by exact name: a row's id and secret change only by a
    // rename here (which drops its entry) or by another connection (which moves data_version,
    // and all are dropped at the next group). mutex_ held.
    std::unordered_map<std::string, Owner> owners_;
    std::optional<int64_t> owners_version_;
    std::unique_ptr<UploadQueue> queue_;   // last: its writer stops before the rest goes
};

}  // namespace aranea::ranking_server
