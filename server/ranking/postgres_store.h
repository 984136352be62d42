// The ranking kept in PostgreSQL: several stateless services may share one database.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/ranking/ranking_store.h"

struct pg_conn;

namespace aranea::ranking_server {

// Idle connections kept per service for reuse by request threads.
inline constexpr size_t kMaxIdlePgConnections = 16;

class PostgresStore final : public RankingStore {
public:
    // Connects once to check the address and creates the table if missing.
    static core::Result<std::unique_ptr<RankingStore>> open(const std::string& conninfo);
    ~PostgresStore() override;

    NameOutcome register_name(const std::string& name) override;
    NameOutcome rename(const std::string& old_name, const std::string& new_name) override;
    bool upload(const Upload& upload) override;
    core::Result<std::vector<Entry>> entries() override;
    std::string describe() const override { return "postgresql"; }

private:
    class Lease;
    PostgresStore() = default;
    // A pooled connection (reused = true) or a new one; nullptr with why when none can be had.
    pg_conn* acquire(std::string& why, bool& reused, bool fresh_only = false);
    void release(pg_conn* conn);

    std::string conninfo_;
    std::mutex mutex_;
    std::vector<pg_conn*> idle_;
};

}  // namespace aranea::ranking_server
