// Lattice noise that tiles: a texture drawn from it repeats without a seam.
#pragma once
#include <cmath>

#include "rng.h"

namespace artgen {

// Value noise in 0..1 at p (lattice units), repeating every `period` cells.
inline float value_noise(float x, float y, int period, int seed) {
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - float(xi), fy = y - float(yi);
    auto wrap = [&](int v) { return ((v % period) + period) % period; };
    auto h = [&](int a, int b) { return float(hash3(wrap(a), wrap(b), seed) & 0xffffff) / float(0xffffff); };
    float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
    float a = h(xi, yi), b = h(xi + 1, yi), c = h(xi, yi + 1), d = h(xi + 1, yi + 1);
    return a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v;
}

// Fractal sum of octaves in 0..1; x, y in 0..1 over one tile, base cells per tile.
inline float fbm(float x, float y, int base, int octaves, int seed, float gain = 0.5f) {
    float sum = 0, amp = 1, norm = 0;
    int period = base;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * value_noise(x * float(period), y * float(period), period, seed + o * 101);
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return sum / norm;
}

}  // namespace artgen
