#include "server/ranking/web/search_cache.h"

namespace aranea::ranking_server::web {

SearchCache::SearchCache(size_t max_entries, size_t max_bytes) : max_entries_(max_entries), max_bytes_(max_bytes) {}

std::optional<CachedAnswer> SearchCache::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
}

void SearchCache::put(const std::string& key, CachedAnswer answer) {
    const size_t cost = key.size() + answer.bytes();
    if (max_entries_ == 0 || cost > max_bytes_) return;
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
        bytes_ -= it->first.size() + it->second->second.bytes();
        order_.erase(it->second);
        index_.erase(it);
    }
    while (!order_.empty() && (order_.size() >= max_entries_ || bytes_ + cost > max_bytes_)) drop_last();
    order_.emplace_front(key, std::move(answer));
    index_.emplace(key, order_.begin());
    bytes_ += cost;
}

void SearchCache::drop_last() {
    const Item& last = order_.back();
    bytes_ -= last.first.size() + last.second.bytes();
    index_.erase(last.first);
    order_.pop_back();
}

size_t SearchCache::size() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

size_t SearchCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace aranea::ranking_server::web
