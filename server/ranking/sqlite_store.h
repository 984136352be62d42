// The ranking kept in one SQLite file: zero set-up, one process (embedded or standalone).
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "platform/db/database.h"
#include "server/ranking/ranking_store.h"

namespace aranea::ranking_server {

class SqliteStore final : public RankingStore {
public:
    // Opens or creates the file and its table.
    static core::Result<std::unique_ptr<RankingStore>> open(const std::string& path);

    NameOutcome register_name(const std::string& name) override;
    NameOutcome rename(const std::string& old_name, const std::string& new_name) override;
    bool upload(const Upload& upload) override;
    core::Result<std::vector<Entry>> entries() override;
    std::optional<uint64_t> change_stamp() override;
    std::string describe() const override { return "sqlite " + path_; }

private:
    SqliteStore() = default;
    std::string path_;
    std::mutex mutex_;   // one connection, its statements used by one request at a time
    db::Database db_;
    uint64_t own_writes_ = 0;   // this connection's writes: the file's data_version skips them
};

}  // namespace aranea::ranking_server
