/*
 * Averages a player's latest pings over a sliding window. The constructor already stores one, so
 * five calls of AddPing must follow before an average exists.
 */
#include "multiplayer/player_ping.h"

namespace aranea::multiplayer {

void PlayerPing::AddPing(int value, double now) {
    if (int(_pings.size()) >= MAXIMUM_RECORDED_PINGS) _pings.erase(_pings.begin());
    _pings.push_back(value);
    LastUpdatedTime = now;
}

int PlayerPing::ReturnAveragePing() const {
    if (int(_pings.size()) < MAXIMUM_RECORDED_PINGS) return -1;
    long long sum = 0;
    for (int p : _pings) sum += p;
    const long long n = static_cast<long long>(_pings.size());
    // Integer ceiling: no float rounding at exact quotients.
    return int(sum >= 0 ? (sum + n - 1) / n : sum / n);
}

}  // namespace aranea::multiplayer
