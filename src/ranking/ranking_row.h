// One player's line of the downloaded ranking, as the cache table stores it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace aranea::ranking {

inline constexpr int kZones = 5;  // multiplayer zones 1..5, tabs 0..4

struct RankingRow {
    int64_t id = 0;                        // position in the downloaded array, from 0
    std::string name;
    std::array<int64_t, kZones> points{};  // best score, index zone-1
    std::array<int64_t, kZones> trophies{};
    int64_t avatar = 0;
    bool operator==(const RankingRow&) const = default;
};

}  // namespace aranea::ranking
