// The ranking kept in one SQLite file: zero set-up, one process (embedded or standalone).
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/db/database.h"
#include "server/ranking/ranking_store.h"
#include "server/ranking/spinning_mutex.h"

namespace aranea::ranking_server {

class SqliteStore final : public RankingStore {
public:
    // Opens or creates the file and its table.
    static core::Result<std::unique_ptr<RankingStore>> open(const std::string& path);

    core::Result<std::vector<Entry>> entries() override;
    std::optional<uint64_t> change_stamp() override;
    std::string describe() const override { return "sqlite " + path_; }

protected:
    NameOutcome do_register(const Nickname& name, const std::optional<Credential>& credential) override;
    NameOutcome do_rename(const Nickname& old_name, const Nickname& new_name, const std::string& secret) override;
    bool do_upload(const Nickname& name, const Upload& upload) override;

private:
    SqliteStore() = default;
    struct Owner { int64_t id = 0; std::string key; Credential credential; };
    // The row of an exact stored name; nullopt when unknown or unreadable.
    std::optional<Owner> find(const std::string& name);
    // The upload's reads and writes; mutex_ held, inside do_upload's transaction.
    bool upload_locked(const Nickname& name, const Upload& upload);
    // The statement of sql (a fixed string of this file), prepared once and reset for reuse.
    db::Statement* cached(const char* sql);
    std::string path_;
    SpinningMutex mutex_;   // one connection, its statements used by one request at a time
    db::Database db_;
    std::map<const char*, db::Statement> statements_;   // after db_: finalized before it closes
    uint64_t own_writes_ = 0;   // this connection's writes: the file's data_version skips them
};

}  // namespace aranea::ranking_server
