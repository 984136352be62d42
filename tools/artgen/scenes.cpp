// Night views of the five zones and the menu backdrop.
#include <cstdio>

#include "draw.h"
#include "noise.h"
#include "output.h"
#include "rng.h"

namespace artgen {

namespace {

// One row of the table in zone_view. The three colours go through hex, kind picks both the near
// shapes and the cloud noise, and storm adds a lightning bolt.
struct Zone {
    unsigned sky_top, sky_low, ground;
    int kind;  // 0 town, 1 industrial, 2 high-rise, 3 bunkers in hills, 4 ruins in fog
    bool storm;
};

// Repaints the whole picture, so it has to run before anything else is drawn. Stars go in before
// the clouds so that the clouds can veil them.
void night_sky(Image& img, Rng& r, const Zone& z) {
    const float h = float(img.height());
    img.map([&](vec2 p, vec4) { return mix4(hex(z.sky_top), hex(z.sky_low), glm::clamp(p.y / (h * 0.75f), 0.0f, 1.0f)); });
    // The star count follows the width: 256 pixels give 85 stars, 1024 give 341. Each star takes
    // several values from r, so a new width also changes all the random shapes drawn later.
    for (int k = 0; k < img.width() / 3; ++k) {
        vec2 s(float(r.range(0, img.width())), float(r.range(0, h * 0.55)));
        disc(img, s, float(r.range(0.4, 1.1)), vec4(1, 1, 0.95f, float(r.range(0.3, 0.9))));
    }
    // Clouds from noise.
    img.map([&](vec2 p, vec4 c) {
        float n = fbm(p.x / float(img.width()), p.y / h, 4, 4, 77 + z.kind);
        // Noise up to 0.52 leaves the sky clear. At n = 0.72 the first factor is 0.6, which gives
        // 0.48 at the top edge and fades to nothing at the bottom.
        float a = glm::clamp((n - 0.52f) * 3.0f, 0.0f, 1.0f) * (1 - p.y / h) * 0.8f;
        return mix4(c, hex(0x303848), a);
    });
}

void moon(Image& img, vec2 c, float r) {
    glow(img, c, r * 3.5f, hex(0xc8d8ff, 0.35f));
    disc(img, c, r, radial(c - vec2(r * 0.3f), r * 1.4f, hex(0xfffbe8), hex(0xc8c8b8)));
    disc(img, c + vec2(r * 0.2f, r * 0.25f), r * 0.2f, hex(0xb8b8a8, 0.7f));
    disc(img, c - vec2(r * 0.35f, r * 0.1f), r * 0.12f, hex(0xb8b8a8, 0.7f));
}

// Windows sit on a fixed grid of 6 by 7 pixels whatever the picture size; a 30 pixel wide front
// has four columns. lit is the chance that a window glows, and unlit ones are simply not drawn.
void building(Image& img, Rng& r, float x, float w, float top, float base, vec4 col, float lit) {
    rbox(img, vec2(x + w / 2, (top + base) / 2), vec2(w / 2, (base - top) / 2), 0, col);
    for (float wy = top + 4; wy < base - 5; wy += 7)
        for (float wx = x + 3; wx < x + w - 4; wx += 6)
            if (r.chance(lit)) rbox(img, vec2(wx + 1.5f, wy + 2), vec2(1.5f, 2), 0, mix4(hex(0xffd070), hex(0xfff2b0), float(r.uniform())));
}

// Each step drops at least 6 pixels, so the loop ends; the last point may overshoot length by less
// than 14. A length of 80 takes 6 to 14 steps.
void bolt(Image& img, Rng& r, vec2 from, float length) {
    vec2 p = from;
    std::vector<vec2> pts{p};
    while (p.y < from.y + length) {
        p += vec2(float(r.range(-10, 10)), float(r.range(6, 14)));
        pts.push_back(p);
    }
    for (size_t i = 1; i < pts.size(); ++i) {
        line(img, pts[i - 1], pts[i], 6, hex(0x90a8ff, 0.25f));
        line(img, pts[i - 1], pts[i], 2, hex(0xf4f6ff));
    }
}

// Draws from back to front: sky, moon, bolt, far skyline, near shapes, ground, vignette. index
// must be 0 to 4, as it selects a table row unchecked, and it also seeds the generator and places
// the moon.
Image zone_view(int index, int w, int h) {
    const Zone zones[] = {
        {0x060a1c, 0x24305a, 0x10140e, 0, false}, {0x0a0812, 0x40283a, 0x141010, 1, true},
        {0x02040c, 0x1c2c4c, 0x0c0e14, 2, false}, {0x081008, 0x223a30, 0x0e160c, 3, true},
        {0x0a0a0e, 0x3a3a44, 0x121214, 4, false},
    };
    const Zone& z = zones[index];
    Image img(w, h);
    Rng r(5100 + uint64_t(index));
    const float W = float(w), H = float(h), horizon = H * 0.72f;
    night_sky(img, r, z);
    moon(img, vec2(W * (0.2f + 0.15f * float(index)), H * 0.18f), H * 0.06f);
    if (z.storm) bolt(img, r, vec2(W * 0.72f, 0), H * 0.5f);
    // Far skyline.
    for (float x = -10; x < W; x += float(r.range(12, 26)))
        building(img, r, x, float(r.range(14, 30)), horizon - float(r.range(10, 40)) * (z.kind == 2 ? 2.0f : 1.0f), horizon,
                 hex(0x141a28), 0.05f);
    // Near shapes by zone kind.
    switch (z.kind) {
    // Houses run down to the bottom edge, and the ground fill later hides their lower part. The
    // roof shares the wall colour and overhangs it by 3 pixels on both sides.
    case 0:
        for (float x = 0; x < W; x += float(r.range(36, 56))) {
            float bw = float(r.range(28, 44)), top = horizon - float(r.range(24, 46));
            building(img, r, x, bw, top, H, hex(0x0a0c12), 0.3f);
            poly(img, {{x - 3, top}, {x + bw / 2, top - 14}, {x + bw + 3, top}}, hex(0x0a0c12));
        }
        break;
    case 1:
        for (float x = 0; x < W; x += float(r.range(50, 80))) {
            float bw = float(r.range(40, 60));
            building(img, r, x, bw, horizon - float(r.range(16, 30)), H, hex(0x0c0a0a), 0.15f);
            // The chimney spans horizon - 80 to horizon - 20, so the smoke glow is centred 4
            // pixels above its top.
            rbox(img, vec2(x + bw * 0.7f, horizon - 50), vec2(4, 30), 0, hex(0x0c0a0a));
            glow(img, vec2(x + bw * 0.7f, horizon - 84), 10, hex(0x706070, 0.5f));
        }
        break;
    case 2:
        for (float x = 0; x < W; x += float(r.range(26, 40)))
            building(img, r, x, float(r.range(22, 34)), horizon - float(r.range(50, 100)), H, hex(0x080a10), 0.35f);
        break;
    case 3:
        // fill paints where the function is negative, here below the crest. Two sines of different
        // period move the crest between horizon - 32 and horizon + 4.
        img.fill([&](vec2 p) { return (horizon - 14 + 12 * std::sin(p.x * 0.03f) + 6 * std::sin(p.x * 0.011f + 1)) - p.y; },
                 hex(z.ground), whole(img));
        for (int k = 0; k < 4; ++k) {
            float x = W * (0.12f + 0.24f * float(k));
            rbox(img, vec2(x, horizon + 4), vec2(22, 10), 8, hex(0x1c241a));
            rbox(img, vec2(x, horizon + 4), vec2(10, 2), 0, hex(0xffd070, 0.8f));
        }
        break;
    default:
        for (float x = 0; x < W; x += float(r.range(30, 50))) {
            float bw = float(r.range(24, 40)), top = horizon - float(r.range(14, 44));
            building(img, r, x, bw, top, H, hex(0x0e0e10), 0.06f);
            poly(img, {{x, top + 1}, {x + bw * 0.4f, top - 10}, {x + bw * 0.6f, top + 1}}, hex(0x0e0e10));
        }
        // The fog has to follow the ruins to cover them. It starts at horizon - 30 and has reached
        // 0.8 of its strength at horizon + 18, where the ground fill takes over.
        img.map([&](vec2 p, vec4 c) {
            float n = fbm(p.x / W, p.y / H, 3, 3, 911);
            float a = glm::clamp((p.y - horizon + 30) / 60, 0.0f, 1.0f) * (0.4f + 0.4f * n);
            return mix4(c, hex(0x5a5a66), a);
        });
        break;
    }
    // Ground with a touch of noise and a vignette.
    img.fill([&](vec2 p) { return horizon + 18 - p.y; }, hex(z.ground), whole(img));
    // q runs from -1 to 1 on both axes, so brightness is 1 in the centre, 0.65 at the middle of an
    // edge and 0.3 in a corner.
    img.map([&](vec2 p, vec4 c) {
        vec2 q = (p - vec2(W / 2, H / 2)) / vec2(W / 2, H / 2);
        float v = 1 - 0.35f * glm::dot(q, q);
        return vec4(vec3(c) * v, 1);
    });
    return img;
}

}  // namespace

void make_scenes(Output& out) {
    char name[64];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "art/zones/zone_%d.png", i + 1);
        out.image("zones", i + 1, name, zone_view(i, 256, 160));
    }
    // The backdrop is zone 1 drawn anew at a larger size, not an enlarged copy: windows and
    // building widths are in pixels, so it shows more and relatively smaller buildings.
    out.image("menu_backdrop", 0, "art/ui/menu_backdrop.png", zone_view(1, 1024, 576));
}

}  // namespace artgen
