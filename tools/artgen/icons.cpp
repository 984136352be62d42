// Icons and overlays: game icons, medals, lock, pause/play, grenade, map markers, loading
// emblems, blood flash, sight, UI skins.
#include <cstdio>

#include "draw.h"
#include "output.h"
#include "rng.h"

namespace artgen {

namespace {

// Background shared by the game icons. The shadow goes down first so the rounded square covers all
// but its rim, and the 6 pixel margin leaves room for it.
void tile(Image& img, float hue) {
    img.shadow([](vec2 p) { return sdf::box(p, vec2(64, 64), vec2(58, 58), 22); }, vec2(0, 3), 5, vec4(0, 0, 0, 0.5f));
    rbox(img, vec2(64, 64), vec2(58, 58), 22, linear(vec2(64, 6), hsv(hue, 0.55f, 0.95f), vec2(64, 122), hsv(hue + 0.05f, 0.8f, 0.45f)));
    // Gloss on the upper part. Distances are negative inside a shape, so the larger of two gives
    // their overlap: here the inset square and a big circle centred above the tile. The lower edge
    // is curved, reaching about y = 62 in the middle and about 41 near the sides.
    img.fill([](vec2 p) { return std::max(sdf::box(p, vec2(64, 64), vec2(56, 56), 20), -(p.y - 50) * 0.2f + sdf::circle(p, vec2(64, -40), 100)); },
             vec4(1, 1, 1, 0.12f), whole(img));
}

Image game_icon(int i) {
    Image img(128, 128);
    // One hue per icon, so i must stay within 0 to 7. Index 7 is drawn by the default branch
    // below.
    const float hues[] = {0.0f, 0.58f, 0.33f, 0.08f, 0.52f, 0.75f, 0.14f, 0.92f};
    tile(img, hues[i]);
    vec4 w = hex(0xffffff), dk = hex(0x1a1a24);
    switch (i) {
    case 0:  // racing car
        rbox(img, vec2(64, 72), vec2(40, 12), 8, hex(0xffe040));
        poly(img, {{44, 62}, {54, 46}, {80, 46}, {90, 62}}, hex(0xffe040));
        poly(img, {{52, 60}, {58, 50}, {78, 50}, {84, 60}}, hex(0x6ad0ff));
        disc(img, vec2(44, 86), 10, dk);
        disc(img, vec2(86, 86), 10, dk);
        disc(img, vec2(44, 86), 4, hex(0xaaaaaa));
        disc(img, vec2(86, 86), 4, hex(0xaaaaaa));
        break;
    case 1:  // rocket
        poly(img, {{64, 18}, {80, 46}, {80, 84}, {48, 84}, {48, 46}}, w);
        poly(img, {{48, 66}, {34, 92}, {48, 86}}, hex(0xff4040));
        poly(img, {{80, 66}, {94, 92}, {80, 86}}, hex(0xff4040));
        disc(img, vec2(64, 54), 8, hex(0x3090ff));
        ring(img, vec2(64, 54), 8, 3, hex(0x9090a0));
        poly(img, {{54, 86}, {74, 86}, {64, 112}}, hex(0xffa020));
        poly(img, {{58, 86}, {70, 86}, {64, 102}}, hex(0xfff080));
        break;
    case 2:  // ball
        disc(img, vec2(64, 64), 34, radial(vec2(54, 52), 44, w, hex(0xc8c8c8)));
        poly(img, sdf::star(vec2(64, 64), 12, 12, 5), dk);
        // Five spokes 72 degrees apart, the first at -90 degrees, which points up because y grows
        // downwards. Each seam runs from 12 to 26 pixels out and ends in a dark patch centred at
        // 31.
        for (int k = 0; k < 5; ++k) {
            float a = -float(M_PI) / 2 + float(k) * 2 * float(M_PI) / 5;
            vec2 d(std::cos(a), std::sin(a));
            line(img, vec2(64, 64) + d * 12.0f, vec2(64, 64) + d * 26.0f, 2.5f, dk);
            disc(img, vec2(64, 64) + d * 31.0f, 6, dk);
        }
        break;
    case 3:  // sword and shield
        poly(img, {{40, 36}, {88, 36}, {88, 66}, {64, 100}, {40, 66}}, hex(0x3050c0));
        poly(img, {{46, 42}, {82, 42}, {82, 64}, {64, 92}, {46, 64}}, hex(0x4878e8));
        line(img, vec2(34, 100), vec2(96, 26), 6, hex(0xe0e6f0));
        line(img, vec2(40, 82), vec2(54, 96), 6, hex(0xa07030));
        star(img, vec2(64, 62), 11, hex(0xffd040));
        break;
    case 4: {  // fish
        poly(img, {{86, 64}, {108, 46}, {104, 64}, {108, 82}}, hex(0xff9030));
        oval(img, vec2(60, 64), vec2(32, 20), radial(vec2(50, 56), 36, hex(0xffc060), hex(0xff7020)));
        disc(img, vec2(44, 60), 4.5f, w);
        disc(img, vec2(43, 60), 2.2f, dk);
        // Bubbles grow as they rise: radii 3, 4 and 5 at heights 36, 27 and 18.
        for (int k = 0; k < 3; ++k) ring(img, vec2(30 - float(k) * 4, 36 - float(k) * 9), 3 + float(k), 1.5f, vec4(1, 1, 1, 0.7f));
        break;
    }
    case 5:  // ringed planet
        disc(img, vec2(64, 64), 26, radial(vec2(56, 54), 34, hex(0xffd0a0), hex(0xc05030)));
        img.fill([](vec2 p) {
            // Turning the sample point instead of the shape lets the tilted ring be computed as an
            // upright ellipse. The absolute distance less 3 makes a band about 6 pixels wide.
            vec2 q = sdf::rotate(p, vec2(64, 64), -0.35f);
            float e = std::fabs(sdf::ellipse(q, vec2(64, 64), vec2(46, 12))) - 3;
            // The far half of the ring, above the centre line in the ring's own frame, is hidden
            // where it crosses the planet. The 26 has to match the radius of the planet disc.
            bool behind = q.y < 64 && glm::length(p - vec2(64, 64)) < 26;
            // Any clearly positive distance means outside, so nothing is painted here and the
            // planet drawn earlier stays visible.
            return behind ? 10.0f : e;
        }, hex(0xf0e6ff), whole(img));
        for (vec2 s : {vec2(28, 30), vec2(98, 28), vec2(96, 100), vec2(30, 96)}) star(img, s, 4, w, 4, 0.35f);
        break;
    case 6:  // crown
        poly(img, {{32, 88}, {32, 44}, {48, 64}, {64, 36}, {80, 64}, {96, 44}, {96, 88}}, linear(vec2(64, 36), hex(0xfff080), vec2(64, 90), hex(0xd09010)));
        rbox(img, vec2(64, 92), vec2(34, 6), 3, hex(0xd09010));
        for (float x : {44.0f, 64.0f, 84.0f}) disc(img, vec2(x, 76), 5, hex(0xe02040));
        break;
    default:  // tank
        rbox(img, vec2(64, 84), vec2(40, 10), 10, dk);
        for (int k = 0; k < 6; ++k) disc(img, vec2(34 + float(k) * 12, 84), 5, hex(0x606060));
        rbox(img, vec2(64, 68), vec2(36, 8), 4, hex(0x5a7a30));
        rbox(img, vec2(58, 54), vec2(18, 9), 6, hex(0x6a8a38));
        line(img, vec2(70, 52), vec2(104, 44), 5, hex(0x4a6a28));
        break;
    }
    return img;
}

// tier runs from 0 to 3 in the order of the medals array in make_icons. Tier 0 is only a faint
// hollow outline and returns before the ribbon and disc are drawn.
Image medal(int tier) {
    Image img(128, 128);
    const unsigned light[] = {0x9a9a9a, 0xf0b070, 0xf4f6fa, 0xfff2a0};
    const unsigned dark[] = {0x505050, 0x8a4a18, 0x8890a0, 0xc08a10};
    vec4 lo = hex(dark[tier]), hi = hex(light[tier]);
    if (tier == 0) {
        ring(img, vec2(64, 74), 34, 5, vec4(vec3(lo), 0.8f));
        line(img, vec2(48, 20), vec2(58, 44), 5, vec4(vec3(lo), 0.6f));
        line(img, vec2(80, 20), vec2(70, 44), 5, vec4(vec3(lo), 0.6f));
        return img;
    }
    // Entry 0 only keeps the indices aligned, as tier 0 has already returned.
    const unsigned ribbon[] = {0, 0xb03030, 0x3050b0, 0x208040};
    poly(img, {{38, 4}, {58, 4}, {72, 48}, {56, 52}}, hex(ribbon[tier]));
    // Mirror image of the first strip about x = 64, darker so the overlap reads as two layers. The
    // disc drawn next hides the lower ends.
    poly(img, {{90, 4}, {70, 4}, {56, 48}, {72, 52}}, shade(hex(ribbon[tier]), 0.75f));
    img.shadow([](vec2 p) { return sdf::circle(p, vec2(64, 80), 36); }, vec2(0, 3), 4, vec4(0, 0, 0, 0.45f));
    disc(img, vec2(64, 80), 36, linear(vec2(40, 50), hi, vec2(90, 112), lo));
    // This gradient runs opposite to the one on the outer disc, light towards the lower right,
    // which makes the middle look sunken inside an 8 pixel rim.
    disc(img, vec2(64, 80), 28, linear(vec2(88, 104), hi, vec2(40, 56), lo));
    star(img, vec2(64, 81), 18, shade(hi, 1.1f));
    star(img, vec2(64, 81), 14, mix4(hi, lo, 0.35f));
    // Highlight along the middle of the rim: radius 32 lies halfway between the inner 28 and the
    // outer 36.
    arc(img, vec2(64, 80), 32, 3.6f, 4.6f, 3, vec4(1, 1, 1, 0.6f));
    return img;
}

// The shackle is painted first so that the body can cover its lower ends. When closed, the legs
// stop at y = 60 while the body starts at 54, which hides the cut.
Image padlock(bool open) {
    Image img(128, 128);
    vec4 steel = hex(0xc8ced6), body_hi = hex(0xf2c14e), body_lo = hex(0xa06a10);
    float lift = open ? 16.0f : 0.0f;
    img.fill([=](vec2 p) {
        // Adding 16 to the sample's y makes the shape appear 16 pixels higher. The rotation below
        // works on the shifted point, so its pivot is given in the closed shackle's coordinates.
        vec2 q = p - vec2(0, -lift);
        if (open) q = sdf::rotate(q, vec2(84, 56), 0.35f);
        float outer = sdf::box(q, vec2(64, 44), vec2(26, 30), 26);
        // The absolute distance makes a tube 12 pixels thick around the rounded outline, and the
        // second term cuts off everything below y = 60, leaving an open arch.
        return std::max(std::fabs(outer) - 6, q.y - 60);
    }, linear(vec2(40, 20), steel, vec2(90, 60), shade(steel, 0.6f)), whole(img));
    img.shadow([](vec2 p) { return sdf::box(p, vec2(64, 84), vec2(38, 30), 8); }, vec2(0, 3), 4, vec4(0, 0, 0, 0.4f));
    rbox(img, vec2(64, 84), vec2(38, 30), 8, linear(vec2(30, 56), body_hi, vec2(98, 114), body_lo));
    disc(img, vec2(64, 78), 7, hex(0x2a1a08));
    poly(img, {{60, 80}, {68, 80}, {70, 98}, {58, 98}}, hex(0x2a1a08));
    return img;
}

Image pause_play(bool play) {
    Image img(128, 128);
    img.shadow([](vec2 p) { return sdf::circle(p, vec2(64, 64), 56); }, vec2(0, 3), 5, vec4(0, 0, 0, 0.5f));
    disc(img, vec2(64, 64), 56, linear(vec2(64, 8), hex(0x3a4450), vec2(64, 120), hex(0x12161c)));
    ring(img, vec2(64, 64), 54, 4, hex(0xd8e0e8, 0.8f));
    if (play) {
        // Subtracting 3 grows the triangle by 3 pixels and rounds its corners. Its corners average
        // x = 64.7, so its weight sits near the circle's centre even though its bounding box lies
        // to the right.
        img.fill([](vec2 p) { return sdf::polygon(p, {{50, 36}, {94, 64}, {50, 92}}) - 3; }, hex(0xf0f4f8), whole(img));
    } else {
        rbox(img, vec2(50, 64), vec2(8, 26), 3, hex(0xf0f4f8));
        rbox(img, vec2(78, 64), vec2(8, 26), 3, hex(0xf0f4f8));
    }
    return img;
}

// The off version is the same drawing with grey body colours, then faded as a whole and struck
// through.
Image grenade(bool on) {
    Image img(128, 128);
    vec4 body = on ? hex(0x5f7a32) : hex(0x5a5a5a), hi = on ? hex(0x9ab860) : hex(0x909090);
    img.shadow([](vec2 p) { return sdf::ellipse(p, vec2(60, 76), vec2(30, 36)); }, vec2(0, 3), 4, vec4(0, 0, 0, 0.45f));
    oval(img, vec2(60, 76), vec2(30, 36), radial(vec2(50, 64), 44, hi, shade(body, 0.6f)));
    for (int k = -1; k <= 1; ++k) {
        float x = 60 + float(k) * 13;
        // Vertical groove 3 pixels wide, at x = 47, 60 or 73. The ellipse in the max clips it to
        // the body, so its centre and radii must match those of the oval above.
        img.fill([=](vec2 p) { return std::max(std::fabs(p.x - x) - 1.5f, sdf::ellipse(p, vec2(60, 76), vec2(30, 36))); }, shade(body, 0.45f), whole(img));
    }
    img.fill([](vec2 p) { return std::max(std::fabs(p.y - 76) - 1.5f, sdf::ellipse(p, vec2(60, 76), vec2(30, 36))); }, shade(body, 0.45f), whole(img));
    rbox(img, vec2(60, 38), vec2(12, 8), 3, hex(0x8a8a8a));
    poly(img, {{66, 32}, {96, 40}, {92, 76}, {86, 74}, {88, 46}, {66, 42}}, hex(0xb8b8b8));
    ring(img, vec2(44, 36), 8, 3, hex(0xd0d0d0));
    if (!on) {
        // Turns everything drawn so far grey, fittings included, and lowers its alpha to 70
        // percent. The red bar has to come afterwards or it would lose its colour too.
        img.map([](vec2, vec4 c) { float g = (c.r + c.g + c.b) / 3; return vec4(vec3(g), c.a * 0.7f); });
        line(img, vec2(24, 108), vec2(104, 20), 9, hex(0xd02020));
    }
    return img;
}

// kind follows the order of the markers array in make_icons; 3 is handled by the default branch.
// The glow comes first in each case so that it stays behind the symbol.
Image marker(int kind) {
    Image img(64, 64);
    const vec2 c(32, 32);
    switch (kind) {
    case 0:  // own soldier: an arrow in a green ring
        glow(img, c, 30, hex(0x40ff60, 0.5f));
        disc(img, c, 16, hex(0x103a18));
        ring(img, c, 16, 3, hex(0x60ff80));
        poly(img, {{32, 18}, {43, 42}, {32, 36}, {21, 42}}, hex(0xe8ffe8));
        break;
    case 1:  // trophy
        glow(img, c, 30, hex(0xffd040, 0.5f));
        poly(img, {{18, 14}, {46, 14}, {42, 32}, {32, 38}, {22, 32}}, linear(vec2(18, 14), hex(0xfff0a0), vec2(46, 38), hex(0xc08010)));
        ring(img, vec2(18, 22), 6, 3, hex(0xe0b030));
        ring(img, vec2(46, 22), 6, 3, hex(0xe0b030));
        rbox(img, vec2(32, 42), vec2(3, 5), 1, hex(0xc08010));
        rbox(img, vec2(32, 50), vec2(11, 4), 2, hex(0x8a5a10));
        break;
    case 2:  // medkit
        glow(img, c, 30, hex(0xff4040, 0.45f));
        rbox(img, c, vec2(18, 16), 4, hex(0xf4f4f4));
        rbox(img, c, vec2(12, 4), 1, hex(0xe02828));
        rbox(img, c, vec2(4, 12), 1, hex(0xe02828));
        break;
    default:  // another player: a blue dot in a ring
        glow(img, c, 30, hex(0x40a0ff, 0.5f));
        disc(img, c, 14, hex(0x0a2a50));
        ring(img, c, 14, 3, hex(0x70c0ff));
        disc(img, c, 6, hex(0xd8ecff));
        break;
    }
    return img;
}

// A spider emblem for the loading screen, in one colour scheme.
Image loading(int scheme) {
    Image img(256, 256);
    // scheme indexes this array, so it must be 0 to 2, in the order of the schemes names in
    // make_icons. Legs, body and web take their colours from this one entry, so changing it
    // recolours nearly the whole emblem.
    const unsigned body[] = {0xd02a2a, 0x2ac060, 0x3a7aff};
    vec4 b = hex(body[scheme]), dark = shade(b, 0.35f);
    const vec2 c(128, 136);
    // Web behind.
    for (int k = 0; k < 12; ++k) {
        float a = float(k) * float(M_PI) / 6;
        line(img, c, c + vec2(std::cos(a), std::sin(a)) * 124.0f, 1.5f, vec4(vec3(b), 0.35f));
    }
    for (int k = 1; k <= 4; ++k) ring(img, c, float(k) * 28, 1.5f, vec4(vec3(b), 0.3f));
    // s mirrors the four legs to the left and right. For s = 1 and i = 0 the leg starts at (148,
    // 124), rises to a knee near (183, 50) and comes down to a foot near (209, 108).
    for (int s : {-1, 1})
        for (int i = 0; i < 4; ++i) {
            float ang = -0.9f + float(i) * 0.55f;
            vec2 a = c + vec2(float(s) * 20, float(i) * 6 - 12);
            vec2 knee = a + vec2(float(s) * std::cos(ang) * 56, std::sin(ang) * 56 - 30);
            vec2 foot = knee + vec2(float(s) * 26, 58 - float(i) * 6);
            // Both dark segments go down before the light ones, so each leg gets a dark outline
            // and the knee joint stays bright. The body is painted after the legs and hides where
            // they start.
            line(img, a, knee, 9, dark);
            line(img, knee, foot, 7, dark);
            line(img, a, knee, 4, b);
            line(img, knee, foot, 3, b);
        }
    oval(img, c + vec2(0, 34), vec2(38, 44), radial(c + vec2(-10, 20), 60, shade(b, 1.3f), dark));
    oval(img, c - vec2(0, 16), vec2(26, 22), radial(c - vec2(8, 24), 34, shade(b, 1.4f), dark));
    for (int s : {-1, 1}) disc(img, c + vec2(float(s) * 9, -22), 5, hex(0xfff4c0));
    // Hourglass mark.
    poly(img, {{118, 156}, {138, 156}, {128, 170}}, shade(b, 1.8f));
    poly(img, {{118, 184}, {138, 184}, {128, 170}}, shade(b, 1.8f));
    return img;
}

Image blood_flash() {
    Image img(512, 288);
    // The fixed seed gives the same splatter on each run. Adding or removing a draw shifts all the
    // draws after it.
    Rng r(4242);
    img.map([](vec2 p, vec4) {
        // Scales the position so that the middle of each side has length 1 and the corners about
        // 1.41, which makes the tint follow the wide format instead of a circle.
        vec2 q = (p - vec2(256, 144)) / vec2(256, 144);
        float d = glm::length(q);
        // Clear up to 0.45 from the centre, then rising. At the middle of a side this gives 0.73,
        // or an alpha of about 0.48 after squaring; the corners are clamped to the full 0.9.
        float a = glm::clamp((d - 0.45f) / 0.75f, 0.0f, 1.0f);
        return vec4(0.55f, 0.0f, 0.02f, a * a * 0.9f);
    });
    for (int k = 0; k < 40; ++k) {
        // Splatter along the edges.
        float side = float(r.uniform());
        // Half of the blots, on average, go into 40 pixel bands at the top and bottom, the rest
        // into 70 pixel bands at the left and right. Blot centres thus keep clear of the middle of
        // the view.
        vec2 p = side < 0.5f ? vec2(float(r.range(0, 512)), r.chance(0.5) ? float(r.range(0, 40)) : float(r.range(248, 288)))
                             : vec2(r.chance(0.5) ? float(r.range(0, 70)) : float(r.range(442, 512)), float(r.range(0, 288)));
        float rr = float(r.range(6, 22));
        disc(img, p, rr, hex(0x7a0008, 0.8f));
        for (int d = 0; d < 4; ++d) {
            // Droplets scatter up to two blot radii along each axis. A blot of radius 10 throws
            // them up to 20 pixels each way, with radii from 1.5 to 4.
            vec2 q = p + vec2(float(r.range(-2, 2)), float(r.range(-2, 2))) * rr;
            disc(img, q, rr * float(r.range(0.15, 0.4)), hex(0x900010, 0.8f));
        }
    }
    return img;
}

Image sight() {
    Image img(512, 512);
    const vec2 c(256, 256);
    img.map([=](vec2 p, vec4) {
        float d = glm::length(p - c);
        // Opaque black outside the round opening. The radius 236 recurs in the ring at the end,
        // and the 66 below is 236 less 170, so these numbers must change together.
        if (d > 236) return vec4(0, 0, 0, 1);
        // Vignette from 0 at distance 170 to 1 at the rim. Squaring keeps it faint at first:
        // halfway, at 203, the alpha is about 0.21.
        float edge = glm::clamp((d - 170) / 66, 0.0f, 1.0f);
        return vec4(0, 0.02f, 0.0f, edge * edge * 0.85f);
    });
    vec4 ink = hex(0x081008, 0.95f);
    // The thin hairs stop 30 pixels short of the centre, leaving a gap around the red dot.
    line(img, vec2(20, 256), vec2(226, 256), 3, ink);
    line(img, vec2(286, 256), vec2(492, 256), 3, ink);
    line(img, vec2(256, 20), vec2(256, 226), 3, ink);
    line(img, vec2(256, 286), vec2(256, 492), 3, ink);
    // Thicker outer posts on the left, right and bottom only; the upper hair stays thin.
    line(img, vec2(20, 256), vec2(150, 256), 9, ink);
    line(img, vec2(362, 256), vec2(492, 256), 9, ink);
    line(img, vec2(256, 362), vec2(256, 492), 9, ink);
    // Marks at 22, 44, 66 and 88 pixels to the right, left and below, with none above. The first
    // falls inside the gap in the hairs.
    for (int k = 1; k <= 4; ++k) {
        float o = float(k) * 22;
        line(img, vec2(256 + o, 250), vec2(256 + o, 262), 2, ink);
        line(img, vec2(256 - o, 250), vec2(256 - o, 262), 2, ink);
        line(img, vec2(250, 256 + o), vec2(262, 256 + o), 2, ink);
    }
    disc(img, c, 3.5f, hex(0xff2020));
    // Covers the rim, where the per-pixel test above makes a hard step from tinted to solid black.
    ring(img, c, 236, 5, hex(0x000000));
    return img;
}

Image panel_skin() {
    Image img(128, 128);
    img.shadow([](vec2 p) { return sdf::box(p, vec2(64, 64), vec2(58, 58), 16); }, vec2(0, 3), 5, vec4(0, 0, 0, 0.6f));
    rbox(img, vec2(64, 64), vec2(58, 58), 16, linear(vec2(64, 6), hex(0x263040, 0.94f), vec2(64, 122), hex(0x10141c, 0.94f)));
    // Thin inner outline. It is inset by 2 pixels and its corner radius is also 2 smaller, which
    // keeps the corners parallel to the panel's edge.
    img.fill([](vec2 p) { return std::fabs(sdf::box(p, vec2(64, 64), vec2(56, 56), 14)) - 1.2f; }, hex(0x8ab0d0, 0.55f), whole(img));
    return img;
}

// The pressed look comes from darker colours, no shadow, a weaker gloss and a centre 2 pixels
// lower. The canvas size is the same in both states, so one image can replace the other.
Image button_skin(bool pressed) {
    Image img(192, 64);
    vec4 top = pressed ? hex(0x8a2a1a) : hex(0xe0552c), bottom = pressed ? hex(0x5a140a) : hex(0x9a2a10);
    if (!pressed) img.shadow([](vec2 p) { return sdf::box(p, vec2(96, 32), vec2(90, 26), 14); }, vec2(0, 3), 4, vec4(0, 0, 0, 0.5f));
    rbox(img, vec2(96, pressed ? 33.0f : 31.0f), vec2(90, 26), 14, linear(vec2(96, 6), top, vec2(96, 58), bottom));
    // Gloss limited to the part above y = 30. This shape and the outline below repeat the body's
    // centre expression and must move with it.
    img.fill([=](vec2 p) { return std::max(sdf::box(p, vec2(96, pressed ? 33.0f : 31.0f), vec2(86, 22), 12), p.y - 30); },
             vec4(1, 1, 1, pressed ? 0.05f : 0.18f), whole(img));
    img.fill([=](vec2 p) { return std::fabs(sdf::box(p, vec2(96, pressed ? 33.0f : 31.0f), vec2(89, 25), 13)) - 1.0f; },
             vec4(1, 0.9f, 0.8f, 0.5f), whole(img));
    return img;
}

}  // namespace

// The loop index is both the number passed to out.image and the selector for the drawing, so each
// name array has to keep the order of the matching switch or colour table.
void make_icons(Output& out) {
    char name[80];
    // The count must not exceed the eight hues in game_icon, which are read without a bounds
    // check.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "art/icons/game_icon_%d.png", i);
        out.image("game_icons", i, name, game_icon(i));
    }
    const char* medals[] = {"none", "bronze", "silver", "gold"};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "art/ui/medal_%s.png", medals[i]);
        out.image("medals", i, name, medal(i));
    }
    out.image("lock", 0, "art/ui/lock.png", padlock(false));
    out.image("unlock", 0, "art/ui/unlock.png", padlock(true));
    out.image("pause", 0, "art/ui/pause.png", pause_play(false));
    out.image("play", 0, "art/ui/play.png", pause_play(true));
    out.image("grenade_on", 0, "art/ui/grenade_on.png", grenade(true));
    out.image("grenade_off", 0, "art/ui/grenade_off.png", grenade(false));
    const char* markers[] = {"soldier", "trophy", "medkit", "player"};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "art/markers/marker_%s.png", markers[i]);
        out.image("markers", i, name, marker(i));
    }
    const char* schemes[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "art/loading/loading_%s.png", schemes[i]);
        out.image("loading", i, name, loading(i));
    }
    out.image("blood_flash", 0, "art/overlay/blood_flash.png", blood_flash());
    out.image("sight", 0, "art/overlay/sight.png", sight());
    out.image("ui_panel", 0, "art/ui/panel.png", panel_skin());
    out.image("ui_button", 0, "art/ui/button.png", button_skin(false));
    out.image("ui_button_pressed", 0, "art/ui/button_pressed.png", button_skin(true));
}

}  // namespace artgen
