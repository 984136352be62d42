// Answers of name searches (a board's ?q=, a marked page, a player's page) kept by what they
// were made from: asked again while the ranking's content stays, one is a lookup, not a render.
#pragma once
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace aranea::ranking_server::web {

// Answers kept at most (entries) and the bytes of their bodies and keys at most (bytes).
inline constexpr size_t kSearchCacheEntries = 4096;
inline constexpr size_t kSearchCacheBytes = size_t(48) << 20;

struct CachedAnswer {
    int status = 200;
    std::string location;                        // a redirect's target, or empty
    std::string etag;                            // empty: none
    std::shared_ptr<const std::string> plain;    // never null
    std::shared_ptr<const std::string> gzip;     // null when it could not be compressed
    size_t bytes() const { return location.size() + etag.size() + plain->size() + (gzip ? gzip->size() : 0); }
};

// Least recently used answers go first when either bound is reached; safe from many threads.
class SearchCache {
public:
    explicit SearchCache(size_t max_entries = kSearchCacheEntries, size_t max_bytes = kSearchCacheBytes);
    // The answer kept under key (now the most recently used), or nullopt.
    std::optional<CachedAnswer> find(const std::string& key);
    // Keeps answer under key (replacing one there); one larger than the whole bound is not kept.
    void put(const std::string& key, CachedAnswer answer);
    size_t size() const;    // answers kept
    size_t bytes() const;   // their bytes, keys included

private:
    using Item = std::pair<std::string, CachedAnswer>;
    void drop_last();   // mutex_ held
    size_t max_entries_, max_bytes_;
    mutable std::mutex mutex_;
    std::list<Item> order_;   // most recently used first
    std::unordered_map<std::string, std::list<Item>::iterator> index_;
    size_t bytes_ = 0;
};

}  // namespace aranea::ranking_server::web
