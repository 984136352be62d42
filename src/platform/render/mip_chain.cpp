#include "platform/render/mip_chain.h"

#include <algorithm>
#include <cmath>

namespace aranea::render {
namespace {

// Where the centre of destination pixel i falls between two source pixels: the first and the
// weight of the second.
struct Tap {
    int a, b;
    float t;
};

std::vector<Tap> taps(int src, int dst) {
    std::vector<Tap> out(static_cast<size_t>(dst));
    const float scale = float(src) / float(dst);
    for (int i = 0; i < dst; ++i) {
        const float u = (float(i) + 0.5f) * scale - 0.5f;
        const float f = std::floor(u);
        const int a = std::clamp(int(f), 0, src - 1);
        out[size_t(i)] = {a, std::min(a + 1, src - 1), u - f};
    }
    return out;
}

}  // namespace

void next_mip_level(const uint8_t* rgba, int w, int h, std::vector<uint8_t>& out) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    out.resize(size_t(nw) * size_t(nh) * 4);
    const size_t row = size_t(w) * 4;
    if (w % 2 == 0 && h % 2 == 0) {
        // The common case, in integers: each row pair's halfway points, then halfway between
        // them, each rounded half up, as the driver's own filter does (same pixels as before).
        auto half = [](int a, int b) { return (a + b + 1) >> 1; };
        for (int y = 0; y < nh; ++y) {
            const uint8_t* r0 = rgba + size_t(2 * y) * row;
            const uint8_t* r1 = r0 + row;
            uint8_t* o = &out[size_t(y) * size_t(nw) * 4];
            for (int x = 0; x < nw; ++x, r0 += 8, r1 += 8, o += 4)
                for (int c = 0; c < 4; ++c) o[c] = uint8_t(half(half(r0[c], r0[c + 4]), half(r1[c], r1[c + 4])));
        }
        return;
    }
    const std::vector<Tap> tx = taps(w, nw), ty = taps(h, nh);
    for (int y = 0; y < nh; ++y) {
        const Tap& v = ty[size_t(y)];
        const uint8_t* r0 = rgba + size_t(v.a) * row;
        const uint8_t* r1 = rgba + size_t(v.b) * row;
        uint8_t* o = &out[size_t(y) * size_t(nw) * 4];
        for (int x = 0; x < nw; ++x, o += 4) {
            const Tap& u = tx[size_t(x)];
            const size_t a = size_t(u.a) * 4, b = size_t(u.b) * 4;
            for (int c = 0; c < 4; ++c) {
                const float top = float(r0[a + c]) + (float(r0[b + c]) - float(r0[a + c])) * u.t;
                const float bottom = float(r1[a + c]) + (float(r1[b + c]) - float(r1[a + c])) * u.t;
                o[c] = uint8_t(std::lround(top + (bottom - top) * v.t));
            }
        }
    }
}

}  // namespace aranea::render
