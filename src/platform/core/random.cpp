#include "platform/core/random.h"

#include <cmath>

namespace aranea::core {

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int64_t> d(lo, int64_t(hi) - 1);
    return int(d(engine_));
}

float Random::range(float lo, float hi) {
    if (!(hi > lo)) return lo;
    // uniform_real_distribution is half-open; step the bound up one ulp so hi itself can come out.
    std::uniform_real_distribution<double> d(lo, std::nextafter(double(hi), double(INFINITY)));
    double v = d(engine_);
    return float(v > hi ? hi : v);
}

}  // namespace aranea::core
