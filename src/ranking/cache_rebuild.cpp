#include "ranking/cache_rebuild.h"

#include "ranking/ranking_cache.h"
#include "ranking/ranking_document.h"

namespace aranea::ranking {

struct CacheRebuild::Shared {
    std::atomic<bool> done{false};
    Outcome outcome;   // written by the worker before done, read after it
};

CacheRebuild::~CacheRebuild() {
    if (worker_.joinable()) worker_.join();
}

CacheRebuild::Outcome CacheRebuild::rebuild_now(db::Database& db, std::string_view body) {
    Outcome out;
    if (core::Status s = RankingCache::recreate_table(db); !s) {
        out.why = s.why();
        return out;
    }
    out.ok = true;
    RankingDocument doc = read_ranking_document(body);
    out.why = doc.why;
    out.stored = RankingCache::insert_rows(db, doc.rows, out.why);
    out.complete = doc.complete && out.stored == doc.rows.size();
    return out;
}

bool CacheRebuild::start(std::string body) {
    if (worker_.joinable()) return false;
    auto opened = RankingCache::open();
    if (!opened) return false;
    shared_ = std::make_shared<Shared>();
    worker_ = std::thread([shared = shared_, db = std::move(opened.value()), body = std::move(body)]() mutable {
        shared->outcome = rebuild_now(db, body);
        db.close();
        shared->done.store(true, std::memory_order_release);
    });
    return true;
}

std::optional<CacheRebuild::Outcome> CacheRebuild::poll() {
    if (!worker_.joinable() || !shared_->done.load(std::memory_order_acquire)) return std::nullopt;
    worker_.join();
    Outcome out = std::move(shared_->outcome);
    shared_.reset();
    return out;
}

}  // namespace aranea::ranking
