// The ranking kept in PostgreSQL: several stateless services may share one database.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "server/ranking/ranking_store.h"

struct pg_conn;

namespace aranea::ranking_server {

// Idle connections kept per service for reuse by request threads.
inline constexpr size_t kMaxIdlePgConnections = 16;

// Request budgets live in a table here, so every service on the database spends the same ones.
class PostgresStore final : public RankingStore, public SharedBuckets {
public:
    // Connects once to check the address and creates the table if missing.
    static core::Result<std::unique_ptr<RankingStore>> open(const std::string& conninfo);
    ~PostgresStore() override;

    core::Result<std::vector<Entry>> entries() override;
    // The database's transaction snapshot: it moves with every commit of any connection.
    std::optional<uint64_t> change_stamp() override;
    core::Result<std::vector<Entry>> entries_with_stamp(std::optional<uint64_t>& stamp) override;
    std::string describe() const override { return "postgresql"; }
    SharedBuckets* shared_buckets() override { return this; }
    std::optional<RateVerdict> take(Budget budget, const std::string& address, const BucketRate& rate) override;

protected:
    NameOutcome do_register(const Nickname& name, const std::optional<Credential>& credential) override;
    NameOutcome do_rename(const Nickname& old_name, const Nickname& new_name, const std::string& secret) override;
    // Both go through the writer's queue: the uploads waiting meanwhile share one transaction
    // (one commit, one log flush). A loop thread never waits for the database: it queues.
    bool do_upload(const Nickname& name, const Upload& upload) override;
    std::optional<bool> do_upload_or_queue(Nickname name, const Upload& upload, UploadDone done,
                                           void (*hold)(void*), void* context, bool may_wait) override;

public:
    uint64_t upload_groups() const override { return queue_ ? queue_->groups() : 0; }

private:
    class Lease;
    PostgresStore() = default;
    // A pooled connection (reused = true) or a new one; nullptr with why when none can be had.
    pg_conn* acquire(std::string& why, bool& reused, bool fresh_only = false);
    void release(pg_conn* conn);
    // The writer's group: one transaction; when it fails (a conflict with another service, a
    // cut link), each upload on its own.
    void write_group(std::vector<QueuedUpload>& group);
    // One transaction of uploads; false (nothing kept) when it could not be committed whole.
    bool commit_group(std::span<QueuedUpload> group);

    std::string conninfo_;
    std::mutex mutex_;
    std::vector<pg_conn*> idle_;
    std::atomic<uint64_t> takes_{0};   // bucket takes: every so often the full ones are dropped
    std::unique_ptr<UploadQueue> queue_;   // last: its writer stops before the pool goes
};

}  // namespace aranea::ranking_server
