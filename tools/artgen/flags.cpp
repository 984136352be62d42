// 204 flags of invented nations: stripes, crosses, saltires, cantons, discs, stars,
// triangles and chevrons in varied palettes; 0 is "no flag".
#include <cstdio>

#include "draw.h"
#include "output.h"
#include "rng.h"

namespace artgen {

namespace {

// Canvas size in pixels. The field and stripe helpers follow these values, but most layouts in
// flag() use literals such as vec2(60, 40) for the centre and 120, 80 for the far corner, so
// changing the size means changing those as well.
constexpr int W = 120, H = 80;

const unsigned kPalette[] = {0xc8102e, 0xffffff, 0x0033a0, 0x002664, 0x009a44, 0x00573f, 0xffd100, 0xf1a800,
                             0x111111, 0xff7f00, 0x6cace4, 0x7a1f3d, 0x5b2c8f, 0x008c95, 0xe35205, 0x8b5a2b};
// Bound for the random index into kPalette, so it has to equal the number of entries there. It
// must also stay at 4 or more, or pick() could not find four different indices and would loop
// forever.
constexpr int kColours = 16;

struct Colours {
    vec4 a, b, c, d;
};

// Picks colours that differ from each other.
Colours pick(Rng& r) {
    int idx[4];
    for (int i = 0; i < 4; ++i) {
        // Draws again until the index differs from the ones already chosen. The number of draws
        // therefore depends on the seed. Only the palette entries are distinct: two dark blues can
        // still come out together.
        for (;;) {
            idx[i] = r.below(kColours);
            bool dup = false;
            for (int j = 0; j < i; ++j) dup = dup || idx[j] == idx[i];
            if (!dup) break;
        }
    }
    return {hex(kPalette[idx[0]]), hex(kPalette[idx[1]]), hex(kPalette[idx[2]]), hex(kPalette[idx[3]])};
}

void field(Image& img, vec4 c) { rbox(img, vec2(W / 2.0f, H / 2.0f), vec2(W / 2.0f, H / 2.0f), 0, c); }

// Stripes start at y = 0 and cycle through cols, so 5 stripes with two colours give a, b, a, b, a.
// An empty cols would make the modulo divide by zero.
void hstripes(Image& img, int n, const std::vector<vec4>& cols) {
    // Float division lets the stripes fill the height exactly: 3 stripes are 26.67 high, where
    // integer division would give 26 and leave 2 pixels bare.
    float h = float(H) / float(n);
    for (int i = 0; i < n; ++i)
        rbox(img, vec2(W / 2.0f, h * (float(i) + 0.5f)), vec2(W / 2.0f, h / 2), 0, cols[size_t(i) % cols.size()]);
}

void vstripes(Image& img, int n, const std::vector<vec4>& cols) {
    float w = float(W) / float(n);
    for (int i = 0; i < n; ++i)
        rbox(img, vec2(w * (float(i) + 0.5f), H / 2.0f), vec2(w / 2, H / 2.0f), 0, cols[size_t(i) % cols.size()]);
}

// One draw from r selects the shape. Only the crescent uses second: its bite is painted over the
// disc, not erased, so it passes for a gap only where second is the colour behind.
void emblem(Image& img, Rng& r, vec2 c, float size, vec4 col, vec4 second) {
    switch (r.below(6)) {
    case 0: star(img, c, size, col); break;
    case 1: disc(img, c, size * 0.8f, col); break;
    case 2:
        disc(img, c, size * 0.8f, col);
        // With size 11 the main disc has radius 8.8, and this one has radius 7.15 and sits 3.3 to
        // the right. It reaches 10.45, past the main edge, which opens the crescent on that side.
        disc(img, c + vec2(size * 0.3f, -size * 0.1f), size * 0.65f, second);
        break;  // crescent
    case 3:
        disc(img, c, size * 0.55f, col);
        for (int k = 0; k < 12; ++k) {
            float a = float(k) * float(M_PI) / 6;
            line(img, c + vec2(std::cos(a), std::sin(a)) * size * 0.65f, c + vec2(std::cos(a), std::sin(a)) * size, 2.2f, col);
        }
        break;  // sun
    case 4: star(img, c, size, col, 6, 0.55f); break;
    default:
        ring(img, c, size * 0.7f, size * 0.25f, col);
        star(img, c, size * 0.4f, col);
        break;
    }
}

// The index fixes the layout, while the seed fixes the colours and small variations. A retry with
// another seed thus keeps the same family. Index 0 returns early and uses no randomness, cloth
// shading or edge line.
Image flag(int index, uint64_t seed) {
    Image img(W, H);
    if (index == 0) {
        // No flag chosen: a plain pennant on a pole on a dark tile, an icon rather than a
        // crossed-out box that reads as a picture that failed to load.
        rbox(img, vec2(60, 40), vec2(56, 36), 10, hex(0x232a36, 0.92f));
        // Taking the absolute distance and subtracting 1 turns the filled box into an outline 2
        // pixels wide.
        img.fill([](vec2 p) { return std::fabs(sdf::box(p, vec2(60, 40), vec2(55, 35), 9)) - 1.0f; }, hex(0x5a6678, 0.9f), whole(img));
        line(img, vec2(38, 68), vec2(38, 12), 3.5f, hex(0xc8ccd4));
        disc(img, vec2(38, 12), 3.5f, hex(0xe8eaee));
        poly(img, {{40, 15}, {62, 12}, {84, 18}, {80, 29}, {86, 42}, {62, 38}, {40, 42}},
             linear(vec2(40, 15), hex(0xe4e8ee), vec2(86, 42), hex(0x98a4b4)));
        return img;
    }
    Rng r(seed);
    Colours k = pick(r);
    const int family = index % 20;
    switch (family) {
    // Two or three stripes; with two, k.c is left out.
    case 0: hstripes(img, 2 + r.below(2), {k.a, k.b, k.c}); break;
    case 1: vstripes(img, 3, {k.a, k.b, k.c}); break;
    case 2:
        hstripes(img, 3, {k.a, k.b, k.a});
        emblem(img, r, vec2(60, 40), 11, k.c, k.b);
        break;
    case 3: {  // offset cross
        field(img, k.a);
        rbox(img, vec2(42, 40), vec2(9, 40), 0, k.b);
        rbox(img, vec2(60, 40), vec2(60, 9), 0, k.b);
        // Both wide bars are painted before either narrow one. Otherwise the second wide bar would
        // cut through the narrow bar at the crossing. A 4.5 pixel border of k.b remains on each
        // side.
        rbox(img, vec2(42, 40), vec2(4.5f, 40), 0, k.c);
        rbox(img, vec2(60, 40), vec2(60, 4.5f), 0, k.c);
        break;
    }
    case 4:  // centred cross
        field(img, k.a);
        rbox(img, vec2(60, 40), vec2(8, 40), 0, k.b);
        rbox(img, vec2(60, 40), vec2(60, 8), 0, k.b);
        break;
    case 5:  // saltire
        field(img, k.a);
        line(img, vec2(0, 0), vec2(120, 80), 14, k.b);
        line(img, vec2(0, 80), vec2(120, 0), 14, k.b);
        if (r.chance(0.5)) disc(img, vec2(60, 40), 10, k.c);
        break;
    case 6:  // diagonal split
        field(img, k.a);
        poly(img, {{0, 80}, {120, 0}, {120, 80}}, k.b);
        if (r.chance(0.5)) star(img, vec2(28, 24), 12, k.c);
        break;
    case 7:  // diagonal band
        field(img, k.a);
        poly(img, {{120, 0}, {120, 80}, {0, 80}}, k.c);
        // The ends lie outside the canvas so that the band runs off the corners at full width. It
        // also covers the seam between the two halves.
        line(img, vec2(-4, 84), vec2(124, -4), 22, k.b);
        line(img, vec2(-4, 84), vec2(124, -4), 10, k.d);
        break;
    case 8: {  // stripes with a canton of stars
        // 5 or 7 stripes; the odd count makes the first and last both k.a.
        hstripes(img, 5 + 2 * r.below(2), {k.a, k.b});
        rbox(img, vec2(24, 20), vec2(24, 20), 0, k.c);
        int n = 1 + r.below(4);
        // Stars sit 11 pixels apart, centred on x = 24: four of them land at 7.5, 18.5, 29.5 and
        // 40.5. A single star is drawn larger.
        for (int s = 0; s < n; ++s) star(img, vec2(24 + (float(s) - float(n - 1) / 2) * 11, 20), n == 1 ? 12.0f : 5.0f, k.b);
        break;
    }
    case 9:  // disc on a plain field
        field(img, k.a);
        disc(img, vec2(r.chance(0.5) ? 52.0f : 60.0f, 40), 20, k.b);
        break;
    case 10:  // hoist triangle over stripes
        hstripes(img, 2 + r.below(2), {k.a, k.b, k.c});
        poly(img, {{0, 0}, {54, 40}, {0, 80}}, k.d);
        if (r.chance(0.6)) star(img, vec2(17, 40), 9, k.b);
        break;
    case 11:  // chevron
        field(img, k.a);
        poly(img, {{0, 0}, {30, 0}, {70, 40}, {30, 80}, {0, 80}, {40, 40}}, k.b);
        poly(img, {{0, 12}, {28, 40}, {0, 68}}, k.c);
        break;
    case 12:  // quartered
        rbox(img, vec2(30, 20), vec2(30, 20), 0, k.a);
        rbox(img, vec2(90, 60), vec2(30, 20), 0, k.a);
        rbox(img, vec2(90, 20), vec2(30, 20), 0, k.b);
        rbox(img, vec2(30, 60), vec2(30, 20), 0, k.b);
        if (r.chance(0.5)) emblem(img, r, vec2(60, 40), 12, k.c, k.a);
        break;
    case 13:  // border with emblem
        field(img, k.b);
        rbox(img, vec2(60, 40), vec2(50, 30), 0, k.a);
        emblem(img, r, vec2(60, 40), 15, k.c, k.a);
        break;
    case 14:  // one big star
        field(img, k.a);
        star(img, vec2(60, 40), 28, k.b, 5 + r.below(3));
        break;
    case 15:  // vertical bicolour with emblem at the hoist
        vstripes(img, 2, {k.a, k.b});
        emblem(img, r, vec2(30, 40), 13, k.c, k.a);
        break;
    case 16:  // fimbriated band
        field(img, k.a);
        rbox(img, vec2(60, 40), vec2(60, 14), 0, k.b);
        rbox(img, vec2(60, 40), vec2(60, 9), 0, k.c);
        break;
    case 17: {  // sunburst rays
        field(img, k.a);
        // Paints every second one of 16 sectors, leaving the field visible between. Radius 150 is
        // far beyond the 72 pixels from centre to corner, so the outer edges of the wedges stay
        // off the canvas.
        for (int s = 0; s < 16; s += 2) {
            float a0 = float(s) * float(M_PI) / 8, a1 = a0 + float(M_PI) / 8;
            poly(img, {{60, 40}, {60 + std::cos(a0) * 150, 40 + std::sin(a0) * 150}, {60 + std::cos(a1) * 150, 40 + std::sin(a1) * 150}}, k.b);
        }
        disc(img, vec2(60, 40), 13, k.c);
        break;
    }
    case 18: {  // vertical tricolour with a wide centre and emblem
        // The two middle bars share a colour and merge, giving widths of 30, 60 and 30.
        vstripes(img, 4, {k.a, k.b, k.b, k.a});
        emblem(img, r, vec2(60, 40), 14, k.c, k.b);
        break;
    }
    default: {  // horizontal stripes with a vertical hoist bar
        hstripes(img, 2, {k.b, k.c});
        rbox(img, vec2(20, 40), vec2(20, 40), 0, k.a);
        if (r.chance(0.5)) star(img, vec2(20, 40), 10, k.b);
        break;
    }
    }
    // Cloth shading: a soft fold and an edge line.
    img.map([](vec2 p, vec4 c) {
        // The factor runs from 0.84 to 1.0, so the fold only darkens. It applies to the whole
        // finished layout, emblem included.
        float fold = 0.92f + 0.08f * std::sin(p.x * 0.09f + p.y * 0.02f);
        return vec4(glm::clamp(vec3(c) * fold, 0.0f, 1.0f), c.a);
    });
    img.fill([](vec2 p) { return std::fabs(sdf::box(p, vec2(60, 40), vec2(59.5f, 39.5f), 0)) - 0.6f; }, vec4(0, 0, 0, 0.35f), whole(img));
    return img;
}

}  // namespace

// Each flag is compared with all those accepted before it, so a change to one flag can alter which
// seeds later ones end up with.
void make_flags(Output& out) {
    std::vector<Image> made;
    for (int i = 0; i < 204; ++i) {
        uint64_t seed = 91000 + uint64_t(i) * 7;
        Image img = flag(i, seed);
        for (int attempt = 1;; ++attempt) {
            bool close = false;
            for (auto& m : made) close = close || thumb_distance(m, img) < 0.05f;
            if (!close) break;
            // The first image counts as attempt 1, so up to 60 images are tried. The last is kept
            // and written even if it is still too close.
            if (attempt == 60) {
                std::fprintf(stderr, "artgen: flag %d stays close to an earlier one\n", i);
                break;
            }
            // Base seeds run from 91000 to 92421, so steps of 100000 keep retries away from the
            // base seed of any other flag.
            img = flag(i, seed + 100000 * uint64_t(attempt));
        }
        char name[64];
        std::snprintf(name, sizeof name, "art/flags/flag_%03d.png", i);
        out.image("flags", i, name, img);
        // The move comes after the image has been written, since img must not be relied on
        // afterwards.
        made.push_back(std::move(img));
    }
}

}  // namespace artgen
