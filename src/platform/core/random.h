// The engine's one random generator: seedable, integer draws exclude the upper bound,
// real draws include both bounds.
#pragma once
#include <cstdint>
#include <random>

namespace aranea::core {

class Random {
public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}
    void seed(uint64_t s) { engine_.seed(s); }
    // Uniform in [lo, hi); returns lo when hi <= lo.
    int range(int lo, int hi);
    // Uniform in [lo, hi], both included; returns lo when hi <= lo.
    float range(float lo, float hi);
    // Uniform in [0, 1].
    float value() { return range(0.0f, 1.0f); }
private:
    std::mt19937_64 engine_;
};

}  // namespace aranea::core
