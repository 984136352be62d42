// One player's row of the online ranking, and the limits every stored value keeps.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace aranea::ranking_server {

inline constexpr int kZones = 5;                       // multiplayer zones 1..5
inline constexpr int kMaxNameCodePoints = 32;          // longest nickname, in code points
inline constexpr int64_t kMaxScore = 2147483647;       // puntos and cofres: up to 2^31-1
inline constexpr int64_t kMaxAvatar = 63;              // avatar index 0..63

struct Entry {
    std::string name;
    std::array<int64_t, kZones> points{};    // best score per zone (index zone-1)
    std::array<int64_t, kZones> trophies{};  // trophies per zone
    int64_t avatar = 0;
};

// The values of one score upload; zone is 1..kZones.
struct Upload {
    std::string name;
    int zone = 1;
    int64_t points = 0;
    int64_t trophies = 0;
    int64_t avatar = 0;
    std::string secret = {};         // the install's secret; empty: none sent
    // Requests from the network never create a player; filling a store directly may.
    bool create_if_unknown = true;
};

}  // namespace aranea::ranking_server
