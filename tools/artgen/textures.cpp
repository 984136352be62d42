// Tiling surface textures of the zones and the spiders' skin.
#include <cstdio>

#include "draw.h"
#include "noise.h"
#include "output.h"
#include "rng.h"

namespace artgen {

namespace {

// Side of each texture in pixels. Dividing by it maps a texture to 0..1, and each value_noise call
// passes the scale used on u again as its third argument; change the two together.
constexpr int N = 256;

vec4 grey(float v) { return vec4(v, v, v, 1); }

Image concrete() {
    Image img(N, N);
    img.map([](vec2 p, vec4) {
        float u = p.x / N, v = p.y / N;
        float n = fbm(u, v, 4, 6, 11);
        float speck = value_noise(u * 128, v * 128, 128, 12);
        float stain = fbm(u, v, 2, 3, 13);
        // Specks darken by a fixed 0.08 above their threshold, while stains deepen gradually:
        // stain = 0.75 takes off 0.072.
        float g = 0.45f + 0.25f * (n - 0.5f) + (speck > 0.85f ? -0.08f : 0.0f) - 0.12f * glm::clamp(stain - 0.55f, 0.0f, 1.0f) * 3;
        return vec4(g * 1.0f, g * 0.98f, g * 0.95f, 1);
    });
    return img;
}

Image brick() {
    Image img(N, N);
    // Bricks are 64 x 32 pixels. The row count must stay even, or two rows with the same offset
    // would meet where the texture repeats.
    const int rows = 8, cols = 4;
    img.map([](vec2 p, vec4) {
        float bh = float(N) / rows, bw = float(N) / cols;
        int row = int(p.y / bh);
        float x = p.x + (row % 2 ? bw / 2 : 0);
        // The wrap gives both halves of a brick cut by the side edge the same tone: in row 1, x =
        // 240 shifts to 272 and column 4 becomes 0, the column that x = 10 is in.
        int col = int(std::floor(x / bw)) % cols;
        float fx = std::fmod(x, bw), fy = std::fmod(p.y, bh);
        float mortar = std::min(std::min(fx, bw - fx), std::min(fy, bh - fy));
        uint32_t h = hash3(col, row, 5);
        float tone = 0.8f + 0.3f * float(h & 255) / 255.0f;
        float n = fbm(p.x / N, p.y / N, 8, 4, 21);
        vec4 b(0.55f * tone, 0.24f * tone, 0.16f * tone, 1);
        b = shade(b, 0.85f + 0.3f * n);
        vec4 m = grey(0.55f + 0.1f * n);
        // Pure mortar up to 2 pixels from the brick's edge, pure brick from 3.5, with a soft blend
        // between.
        float t = glm::clamp((mortar - 2.0f) / 1.5f, 0.0f, 1.0f);
        return mix4(m, b, t);
    });
    return img;
}

Image floor_tiles() {
    Image img(N, N);
    img.map([](vec2 p, vec4) {
        // Four tiles of 64 pixels per side; an even number keeps the checker pattern unbroken
        // across the edges.
        const float s = N / 4.0f;
        int tx = int(p.x / s), ty = int(p.y / s);
        float fx = std::fmod(p.x, s), fy = std::fmod(p.y, s);
        float grout = std::min(std::min(fx, s - fx), std::min(fy, s - fy));
        bool dark = (tx + ty) % 2;
        float n = fbm(p.x / N, p.y / N, 8, 4, 31);
        vec4 tile = dark ? vec4(0.32f, 0.34f, 0.36f, 1) : vec4(0.72f, 0.7f, 0.64f, 1);
        tile = shade(tile, 0.9f + 0.2f * n);
        float t = glm::clamp((grout - 1.5f) / 1.5f, 0.0f, 1.0f);
        return mix4(grey(0.18f), tile, t);
    });
    return img;
}

Image ground() {
    Image img(N, N);
    img.map([](vec2 p, vec4) {
        float u = p.x / N, v = p.y / N;
        float n = fbm(u, v, 4, 6, 41), g = fbm(u, v, 8, 4, 42);
        float pebble = value_noise(u * 64, v * 64, 64, 43);
        vec4 dirt(0.22f + 0.3f * n, 0.17f + 0.22f * n, 0.10f + 0.1f * n, 1);
        // Pebbles brighten the dirt before the grass is mixed in, so full grass hides them.
        if (pebble > 0.8f) dirt = shade(dirt, 1.35f);
        vec4 grass(0.10f + 0.2f * g, 0.24f + 0.35f * g, 0.06f, 1);
        // Bare dirt up to g = 0.45, full grass from 0.7.
        return mix4(dirt, grass, glm::clamp((g - 0.45f) * 4, 0.0f, 1.0f));
    });
    return img;
}

Image grass() {
    Image img(N, N);
    img.map([](vec2 p, vec4) {
        float n = fbm(p.x / N, p.y / N, 4, 5, 51);
        return vec4(0.12f + 0.08f * n, 0.28f + 0.16f * n, 0.08f, 1);
    });
    // The blades are drawn over the finished base colour, with a fixed seed.
    Rng r(52);
    for (int k = 0; k < 1400; ++k) {
        vec2 a(float(r.range(0, N)), float(r.range(0, N)));
        // y grows downwards, so the minus makes the blade point up.
        vec2 b = a + vec2(float(r.range(-3, 3)), -float(r.range(5, 12)));
        vec4 c(0.2f + 0.2f * float(r.uniform()), 0.45f + 0.25f * float(r.uniform()), 0.12f, 0.8f);
        // Wrap blades across the edges so the tile repeats.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                // A blade rooted at y = 5 and 10 long leaves at the top; its copy at y = 261
                // supplies the missing tip at 251. The margin of 12 covers the longest reach of a
                // blade.
                vec2 o(float(dx * N), float(dy * N));
                if (a.x + o.x > -12 && a.x + o.x < N + 12 && a.y + o.y > -12 && a.y + o.y < N + 12)
                    line(img, a + o, b + o, 1.3f, c);
            }
    }
    return img;
}

Image wood_door() {
    Image img(N, N);
    img.map([](vec2 p, vec4) {
        const float plank = N / 5.0f;
        int k = int(p.x / plank);
        float fx = std::fmod(p.x, plank);
        // Adding the plank number to the seed gives each plank its own grain, so lines don't run
        // on across the gaps.
        float warp = fbm(p.x / N, p.y / N, 4, 3, 61 + k);
        float grain = 0.5f + 0.5f * std::sin((fx * 0.9f + warp * 22.0f) + float(hash3(k, 0, 62) % 7));
        float tone = 0.85f + 0.25f * float(hash3(k, 1, 63) & 255) / 255.0f;
        vec4 w(0.42f * tone, 0.26f * tone, 0.13f * tone, 1);
        w = shade(w, 0.8f + 0.3f * grain);
        float gap = std::min(fx, plank - fx);
        return mix4(vec4(0.12f, 0.07f, 0.04f, 1), w, glm::clamp((gap - 1.0f) / 1.5f, 0.0f, 1.0f));
    });
    // Iron bands with rivets.
    for (float y : {40.0f, 216.0f}) {
        rbox(img, vec2(128, y), vec2(128, 9), 0, linear(vec2(0, y - 9), grey(0.35f), vec2(0, y + 9), grey(0.15f)));
        // Eight rivets from x = 16 to 240, so the spacing of 32 also holds across the side edges.
        for (float x = 16; x < N; x += 32) disc(img, vec2(x, y), 3, grey(0.55f));
    }
    return img;
}

Image metal() {
    Image img(N, N);
    img.map([](vec2 p, vec4) {
        float u = p.x / N, v = p.y / N;
        // The noise varies much faster across u than along v, which draws it out into vertical
        // streaks.
        float brushed = value_noise(u * 256, v * 4, 256, 71) * 0.5f + value_noise(u * 128, v * 2, 128, 72) * 0.5f;
        float n = fbm(u, v, 4, 4, 73);
        float g = 0.5f + 0.12f * (brushed - 0.5f) + 0.1f * (n - 0.5f);
        return vec4(g * 0.95f, g * 0.98f, g * 1.02f, 1);
    });
    for (float x : {12.0f, 244.0f})
        for (float y : {12.0f, 244.0f}) {
            disc(img, vec2(x, y), 6, grey(0.3f));
            // The brighter disc sits one pixel up and left, leaving a dark rim at the lower right
            // that looks like shadow.
            disc(img, vec2(x - 1, y - 1), 4.5f, grey(0.72f));
        }
    // Negative within 1 pixel of y = 128, so this draws a seam about 2 pixels thick.
    img.fill([](vec2 p) { return std::fabs(p.y - 128) - 1.0f; }, grey(0.25f), whole(img));
    return img;
}

Image spider_skin() {
    // Light and neutral so the material colour tints it.
    Image img(N, N);
    img.map([](vec2 p, vec4) {
        float u = p.x / N, v = p.y / N;
        float cells = value_noise(u * 16, v * 16, 16, 81);
        float n = fbm(u, v, 8, 4, 82);
        float hair = value_noise(u * 128, v * 32, 128, 83);
        // Broad cells and finer noise shift the tone both ways, while hair only darkens. Its u
        // scale is four times its v scale, so the strands are longer than they are wide.
        float g = 0.55f + 0.3f * (cells - 0.5f) + 0.2f * (n - 0.5f) - (hair > 0.8f ? 0.15f : 0.0f);
        return vec4(g, g * 0.96f, g * 0.92f, 1);
    });
    return img;
}

}  // namespace

// The index is listed with each picture, so reordering these calls is harmless but renumbering
// them changes the entries.
void make_textures(Output& out) {
    out.image("textures", 0, "art/textures/concrete.png", concrete());
    out.image("textures", 1, "art/textures/brick.png", brick());
    out.image("textures", 2, "art/textures/floor_tiles.png", floor_tiles());
    out.image("textures", 3, "art/textures/ground.png", ground());
    out.image("textures", 4, "art/textures/grass.png", grass());
    out.image("textures", 5, "art/textures/wood_door.png", wood_door());
    out.image("textures", 6, "art/textures/metal.png", metal());
    out.image("textures", 7, "art/textures/spider_skin.png", spider_skin());
}

}  // namespace artgen
