// The ranking as the page shows it: one order per zone (the menu's order) and one by trophies.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/ranking/ranking_entry.h"

namespace aranea::ranking_server::web {

inline constexpr int kTrophyView = kZones;      // views 0..4 are zones 1..5
inline constexpr int kViews = kZones + 1;
inline constexpr int kRowsPerPage = 50;

class RankingBoard {
public:
    // Orders entries (given in the download's order) for every view; the tag names the content.
    explicit RankingBoard(std::vector<Entry> entries);

    const std::vector<Entry>& entries() const { return entries_; }
    // Entry indices of a view, best first. A zone: best score, then trophies, then download
    // order, as the menu's ranking panel ranks it. Trophies: all zones' trophies, then all
    // points, then download order.
    const std::vector<uint32_t>& order(int view) const { return order_[size_t(view)]; }
    // 0-based place of an entry in a view.
    uint32_t place(int view, uint32_t entry) const { return place_[size_t(view)][entry]; }
    // False when nobody has a point (a trophy) in the view: the menu then lists no one.
    bool anyone(int view) const { return anyone_[size_t(view)]; }
    // Pages of a view (at least 1).
    int pages(int view) const;
    // Hex digest of every entry's values: equal content, equal tag, on any instance.
    const std::string& tag() const { return tag_; }

    // The player a search names in a view: the same name (letter case and look-alike forms
    // folded as the store folds them), else the best placed name that starts with it.
    std::optional<uint32_t> find(int view, std::string_view query) const;
    // The entry with exactly this name once folded.
    std::optional<uint32_t> find_exact(std::string_view name) const;

private:
    std::vector<Entry> entries_;
    std::vector<std::string> keys_;
    std::unordered_map<std::string, uint32_t> by_key_;
    std::array<std::vector<uint32_t>, kViews> order_;
    std::array<std::vector<uint32_t>, kViews> place_;
    std::array<bool, kViews> anyone_{};
    std::string tag_;
};

// The value a view ranks by: a zone's best score, or the trophies of all zones.
int64_t view_value(const Entry& e, int view);
// Trophies the medal of a row stands for: the zone's, or all of them on the trophy view.
int64_t view_trophies(const Entry& e, int view);
// The menu's medal for a trophy count: 0 up to 2, 1 for 3..5, 2 for 6..10, 3 from 11.
int medal_for_trophies(int64_t trophies);

}  // namespace aranea::ranking_server::web
