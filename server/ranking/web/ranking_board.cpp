#include "server/ranking/web/ranking_board.h"

#include <algorithm>
#include <numeric>

#include "server/ranking/input_rules.h"

namespace aranea::ranking_server::web {
namespace {

int64_t all_trophies(const Entry& e) { return std::accumulate(e.trophies.begin(), e.trophies.end(), int64_t{0}); }
int64_t all_points(const Entry& e) { return std::accumulate(e.points.begin(), e.points.end(), int64_t{0}); }

std::string fold(std::string_view name) {
    auto n = normalize_nickname(name);
    return n ? n->key : std::string(name);
}

// FNV-1a, 64 bits: a content digest, not a secret.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(std::string_view s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xFF) * 1099511628211ull;   // ends the field: "ab"+"c" differs from "a"+"bc"
    }
    void number(int64_t v) {
        for (int i = 0; i < 8; ++i) h = (h ^ ((uint64_t(v) >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
};

}  // namespace

int64_t view_value(const Entry& e, int view) {
    return view == kTrophyView ? all_trophies(e) : e.points[size_t(view)];
}

int64_t view_trophies(const Entry& e, int view) {
    return view == kTrophyView ? all_trophies(e) : e.trophies[size_t(view)];
}

int medal_for_trophies(int64_t trophies) {
    if (trophies <= 2) return 0;
    if (trophies <= 5) return 1;
    if (trophies <= 10) return 2;
    return 3;
}

RankingBoard::RankingBoard(std::vector<Entry> entries) : entries_(std::move(entries)) {
    const auto n = static_cast<uint32_t>(entries_.size());
    Digest d;
    keys_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        keys_.push_back(fold(e.name));
        by_key_.emplace(keys_.back(), i);
        d.bytes(e.name);
        for (int z = 0; z < kZones; ++z) {
            d.number(e.points[size_t(z)]);
            d.number(e.trophies[size_t(z)]);
        }
        d.number(e.avatar);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(d.h));
    tag_ = hex;

    for (int v = 0; v < kViews; ++v) {
        auto& o = order_[size_t(v)];
        o.resize(n);
        std::iota(o.begin(), o.end(), 0u);
        // Stable: equal rows keep the download's order, as the menu's cache table returns them.
        std::stable_sort(o.begin(), o.end(), [&](uint32_t a, uint32_t b) {
            const Entry& x = entries_[a];
            const Entry& y = entries_[b];
            if (view_value(x, v) != view_value(y, v)) return view_value(x, v) > view_value(y, v);
            if (v == kTrophyView) return all_points(x) > all_points(y);
            return x.trophies[size_t(v)] > y.trophies[size_t(v)];
        });
        auto& p = place_[size_t(v)];
        p.resize(n);
        for (uint32_t k = 0; k < n; ++k) p[o[k]] = k;
        anyone_[size_t(v)] = n > 0 && view_value(entries_[o[0]], v) >= 1;
    }
}

int RankingBoard::pages(int view) const {
    if (!anyone(view)) return 1;
    return std::max<int>(1, int((entries_.size() + kRowsPerPage - 1) / kRowsPerPage));
}

std::optional<uint32_t> RankingBoard::find_exact(std::string_view name) const {
    auto it = by_key_.find(fold(name));
    if (it == by_key_.end()) return std::nullopt;
    return it->second;
}

std::optional<uint32_t> RankingBoard::find(int view, std::string_view query) const {
    if (query.empty()) return std::nullopt;
    if (auto exact = find_exact(query)) return exact;
    const std::string key = fold(query);
    if (key.empty()) return std::nullopt;
    for (uint32_t i : order(view))
        if (keys_[i].compare(0, key.size(), key) == 0) return i;
    return std::nullopt;
}

}  // namespace aranea::ranking_server::web
