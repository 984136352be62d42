// A small deterministic generator: the same seed gives the same art and sound on every run.
#pragma once
#include <cstdint>

namespace artgen {

class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Integer in [0, n).
    int below(int n) { return n > 0 ? int(next() % uint64_t(n)) : 0; }
    bool chance(double p) { return uniform() < p; }
    // Symmetric noise sample in [-1, 1).
    float noise() { return float(uniform() * 2.0 - 1.0); }

private:
    uint64_t s_;
};

// A stable hash of integers, for lattice noise.
inline uint32_t hash3(int x, int y, int z) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(z) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

}  // namespace artgen
