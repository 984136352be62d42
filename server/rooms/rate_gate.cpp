/*
 * Keeps two budgets that refill with time up to their burst; admit refills them and then spends
 * from both or neither. Strikes rise with each offence and fall by at most one per second.
 */
#include "server/rooms/rate_gate.h"

#include <algorithm>

namespace aranea::rooms {

RateGate::RateGate(double mps, double mburst, double bps, double bburst, double now)
    : mps_(mps), mburst_(mburst), bps_(bps), bburst_(bburst), msgs_(mburst), bytes_(bburst),
      last_(now), last_forgive_(now) {}

void RateGate::refill(double now) {
    // A clock reading older than the last one adds nothing.
    double dt = std::max(0.0, now - last_);
    last_ = now;
    msgs_ = std::min(mburst_, msgs_ + dt * mps_);
    bytes_ = std::min(bburst_, bytes_ + dt * bps_);
}

bool RateGate::admit(double bytes, double now) {
    refill(now);
    if (msgs_ < 1.0 || bytes_ < bytes) return false;
    msgs_ -= 1.0;
    bytes_ -= bytes;
    return true;
}

bool RateGate::strike(int limit) { return ++strikes_ >= limit; }

void RateGate::forgive(double now) {
    if (now - last_forgive_ >= 1.0) {
        last_forgive_ = now;
        if (strikes_ > 0) --strikes_;
    }
}

}  // namespace aranea::rooms
