// Pixel statistics of rendered frames, for the window tests.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/render/color.h"
#include "platform/render/renderer.h"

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
    // The same over a screen rectangle (pixels, y up), clipped to the picture.
    glm::vec3 mean(const render::Rect& r) const {
        auto [x0, y0, rw, rh] = clip(r);
        return mean(x0, y0, rw, rh);
    }
    float spread(const render::Rect& r) const {
        auto [x0, y0, rw, rh] = clip(r);
        return spread(x0, y0, rw, rh);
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

private:
    struct Box { int x, y, w, h; };
    Box clip(const render::Rect& r) const {
        const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
        const int x1 = std::min(w, int(r.x + r.width)), y1 = std::min(h, int(r.y + r.height));
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
};

// Draws the world with the renderer and reads the whole frame back.
inline Picture grab(render::Renderer& renderer, core::World& world) {
    renderer.draw(world);
    Picture p;
    p.w = renderer.width();
    p.h = renderer.height();
    renderer.read_pixels(0, 0, p.w, p.h, p.px);
    return p;
}

inline float luminance(glm::vec3 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

}  // namespace aranea::test
