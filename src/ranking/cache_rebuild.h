// The menu's cache rebuild off the main thread: the download body read and the table refilled
// on a worker with the cache's own connection, so the menu keeps drawing while rows go in.
#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/db/database.h"

namespace aranea::ranking {

class CacheRebuild {
public:
    struct Outcome {
        bool ok = false;        // the table was made again (rows may still have stopped early)
        size_t stored = 0;      // rows now in the cache
        bool complete = false;  // every row of the body read and stored
        std::string why;        // why it stopped or failed, when not complete
    };

    CacheRebuild() = default;
    ~CacheRebuild();   // waits for a rebuild still running: its rows are kept
    // A copy (a component copied from a template) starts idle: a rebuild belongs to one owner.
    CacheRebuild(const CacheRebuild&) {}
    CacheRebuild& operator=(const CacheRebuild&) { return *this; }

    // Opens the cache here (the packaged copy, a damaged file set aside), then rebuilds it from
    // body on a worker. False, doing nothing, while one is still running or the cache cannot open.
    bool start(std::string body);
    // The outcome once, after the rebuild ended; nullopt while it runs or when none was started.
    std::optional<Outcome> poll();
    bool running() const { return worker_.joinable(); }

    // The same work on the caller's thread: the table made again, body read, its rows stored.
    static Outcome rebuild_now(db::Database& db, std::string_view body);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace aranea::ranking
