// Pixel statistics of rendered frames, for the window tests.
#pragma once
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <glm/glm.hpp>

namespace aranea::test {

// An RGBA picture with row 0 at the bottom (as frames are read back).
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    glm::vec3 at(int x, int y) const {
        const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
    // Mean colour of a rectangle (x, y of the lower-left corner).
    glm::vec3 mean(int x0, int y0, int rw, int rh) const {
        glm::vec3 s(0);
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x) s += at(x, y);
        return s / float(std::max(1, rw * rh));
    }
    // Standard deviation of the luminance in a rectangle.
    float spread(int x0, int y0, int rw, int rh) const {
        double s = 0, s2 = 0;
        int n = 0;
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x) {
                glm::vec3 c = at(x, y);
                double l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
                s += l;
                s2 += l * l;
                ++n;
            }
        if (!n) return 0;
        double m = s / n;
        return float(std::sqrt(std::max(0.0, s2 / n - m * m)));
    }
    int distinct(int x0, int y0, int rw, int rh) const {
        std::set<uint32_t> seen;
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x) {
                const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        return int(seen.size());
    }
};

inline float luminance(glm::vec3 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

}  // namespace aranea::test
