// The ranking kept in PostgreSQL: several stateless services may share one database.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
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
    bool do_upload(const Nickname& name, const Upload& upload) override;

private:
    class Lease;
    PostgresStore() = default;
    // A pooled connection (reused = true) or a new one; nullptr with why when none can be had.
    pg_conn* acquire(std::string& why, bool& reused, bool fresh_only = false);
    void release(pg_conn* conn);

    std::string conninfo_;
    std::mutex mutex_;
    std::vector<pg_conn*> idle_;
    std::atomic<uint64_t> takes_{0};   // bucket takes: every so often the full ones are dropped
};

}  // namespace aranea::ranking_server
