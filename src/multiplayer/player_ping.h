// The last pings of one player, for the master hand-over by ping.
#pragma once
#include <vector>

namespace aranea::multiplayer {

class PlayerPing {
public:
    static constexpr int MAXIMUM_RECORDED_PINGS = 6;
    // The first ping does not count as an update (LastUpdatedTime stays -1).
    PlayerPing(int player, int first_ping) : Player(player), _pings{first_ping} {}

    int Player = 0;               // actor number; 0 when the player is gone
    std::vector<int> _pings;      // ms, oldest first, at most 6
    double LastUpdatedTime = -1;  // real seconds of the last ping added after creation

    // Drops the oldest beyond six, appends value (ms), stamps now (real seconds).
    void AddPing(int value, double now);
    // -1 with fewer than six pings, else their mean rounded up to a whole millisecond.
    int ReturnAveragePing() const;
};

}  // namespace aranea::multiplayer
