// 64 portrait avatars: soldiers in helmets, masks and berets, and creatures; 0 is "no avatar".
#include <cstdio>

#include "draw.h"
#include "output.h"
#include "rng.h"

namespace artgen {

namespace {

// Paints 64 square portraits and hands each one to the output as a PNG. make_avatars seeds each
// index, and avatar draws a palette into a Look, paints a background, picks one of eight painters
// by index and adds a frame. Painters work from back to front, so later shapes cover earlier ones.
// One random generator serves a whole portrait, so the order of its draws is part of the picture.
// A portrait too close to an earlier one is drawn again with another seed and hue.
constexpr int S = 128;
const vec2 C(64, 64);

const unsigned kSkin[] = {0xf1c27d, 0xe0ac69, 0xc68642, 0x8d5524, 0xffdbac, 0xa86b3c};
const unsigned kGear[] = {0x556b2f, 0x8b7d5a, 0x3b3f44, 0x2c3e66, 0xc2a572, 0x1e1e22,
                          0x2f5233, 0xdfe4e8, 0x7a2430, 0x5a4a6e, 0x6e5a3a, 0x40585c};
const unsigned kVisor[] = {0x4fd8ff, 0xffb030, 0xff4040, 0x50ff7a, 0xc070ff, 0xfff060};

// The choices for one portrait. A painter uses just the ones it needs: pattern matters to the
// helmet alone, and hue feeds the background and the spider and alien colours.
struct Look {
    float hue;
    vec4 skin, gear, gear2, visor, eye;
    int pattern;
    bool extra;
};

// Paints the rounded card, then one faint motif; a pattern of 0 modulo 4 leaves it plain. Taking
// the max of two signed distances gives their intersection, negative only where both are, so
// motifs stop at the card's rounded corners.
void background(Image& img, Rng& r, float hue, int pattern) {
    vec4 in = hsv(hue, 0.55f, 0.62f), out = hsv(hue + 0.03f, 0.75f, 0.18f);
    rbox(img, C, vec2(63, 63), 18, radial(vec2(64, 52), 95, in, out));
    vec4 faint = hsv(hue, 0.3f, 0.9f, 0.10f);
    auto inside = [](vec2 p) { return sdf::box(p, C, vec2(63, 63), 18); };
    switch (pattern % 4) {
    case 1:
        for (int k = 1; k < 6; ++k) {
            // Radii run from 14 to 70. Taking fabs of the circle distance minus 2.5 turns each
            // disc into a band 5 pixels wide.
            float rr = float(k) * 14;
            img.fill([=](vec2 p) { return std::max(std::fabs(sdf::circle(p, vec2(64, 58), rr)) - 2.5f, inside(p)); },
                     faint, whole(img));
        }
        break;
    case 2:
        img.fill([=](vec2 p) {
            // Stripes repeat every 18 units of x + y. Adding 400 keeps the fmod argument well
            // above zero, since fmod keeps its sign. At x + y = 32 the sum is 432, a multiple of
            // 18, so s is -9 and the point lies between stripes; stripes cover s from -3 to 3.
            float s = std::fmod(p.x + p.y + 400.0f, 18.0f) - 9.0f;
            return std::max(std::fabs(s) - 3.0f, inside(p));
        }, faint, whole(img));
        break;
    case 3:
        for (int k = 0; k < 14; ++k) {
            // These draws use the shared generator, so this motif also shifts the random values
            // the portrait painter gets afterwards.
            vec2 c(float(r.range(10, 118)), float(r.range(10, 118)));
            float rr = float(r.range(2, 6));
            img.fill([=](vec2 p) { return std::max(sdf::circle(p, c, rr), inside(p)); }, faint, bbox_circle(c, rr + 2));
        }
        break;
    default:
        break;
    }
}

// The body is the top of an ellipse centred below the picture: y 140 less a radius of 40 puts its
// highest point at 100. The trim ellipse forms a collar over it, and both are clipped to the card.
void shoulders(Image& img, vec4 body, vec4 trim) {
    auto clip = [](vec2 p) { return sdf::box(p, C, vec2(63, 63), 18); };
    img.fill([=](vec2 p) { return std::max(sdf::ellipse(p, vec2(64, 140), vec2(54, 40)), clip(p)); },
             linear(vec2(64, 100), body, vec2(64, 128), shade(body, 0.6f)), vec4(0, 96, 128, 128));
    img.fill([=](vec2 p) { return std::max(sdf::ellipse(p, vec2(64, 104), vec2(20, 8)), clip(p)); }, trim,
             vec4(40, 92, 88, 116));
}

// Builds each eye from four layers scaled by size: white, iris, pupil and highlight. The highlight
// goes up and left in both, so they look lit from one side. It has to follow face, which would
// paint over the eyes.
void eyes(Image& img, vec2 l, vec2 r, float size, vec4 iris) {
    for (vec2 e : {l, r}) {
        oval(img, e, vec2(size * 1.3f, size), hex(0xf4f4f0));
        disc(img, e + vec2(0.5f, 0.3f), size * 0.7f, iris);
        disc(img, e + vec2(0.5f, 0.3f), size * 0.35f, hex(0x101010));
        disc(img, e + vec2(-size * 0.3f, -size * 0.35f), size * 0.22f, hex(0xffffff, 0.9f));
    }
}

// The shadow comes first, so the head hides all of it but the part that sticks out. The gradient
// spans the width of the ellipse, whatever centre and radii are passed.
void face(Image& img, vec4 skin, vec2 c = vec2(64, 70), vec2 r = vec2(24, 30)) {
    img.shadow([=](vec2 p) { return sdf::ellipse(p, c, r); }, vec2(0, 3), 4, vec4(0, 0, 0, 0.35f));
    oval(img, c, r, linear(c - vec2(r.x, 0), skin, c + vec2(r.x, 0), shade(skin, 0.78f)));
}

// Everything hangs from top. With top 24 the circle is centred at y 54, reaches up to 21 and is
// cut flat at 56; the brim, spanning 52 to 62, hides the cut. Pattern 3 leaves the dome plain.
void helmet(Image& img, Rng& rng, const Look& k, float top) {
    vec2 hc(64, top + 30);
    auto dome = [=](vec2 p) { return std::max(sdf::circle(p, hc, 33), p.y - (top + 32)); };
    img.shadow(dome, vec2(0, 3), 3, vec4(0, 0, 0, 0.4f));
    img.fill(dome, radial(hc - vec2(10, 14), 46, shade(k.gear, 1.35f), shade(k.gear, 0.7f)), whole(img));
    if (k.pattern == 0) {  // camouflage blotches
        for (int i = 0; i < 9; ++i) {
            vec2 c = hc + vec2(float(rng.range(-28, 28)), float(rng.range(-30, 2)));
            float rr = float(rng.range(4, 9));
            // Intersecting with the dome keeps a blotch near the rim from spilling onto the face
            // or background.
            img.fill([=](vec2 p) { return std::max(sdf::circle(p, c, rr), dome(p)); }, shade(k.gear2, 0.9f),
                     bbox_circle(c, rr + 2));
        }
    } else if (k.pattern == 1) {  // centre stripe
        img.fill([=](vec2 p) { return std::max(std::fabs(p.x - 64) - 5, dome(p)); }, k.gear2, whole(img));
    } else if (k.pattern == 2) {  // emblem
        star(img, hc + vec2(0, -14), 9, k.gear2);
    }
    rbox(img, vec2(64, top + 33), vec2(37, 5), 4, shade(k.gear, 0.6f));
}

// The straps start at y 64 and the visor, spanning 62 to 78, later covers their upper ends. The
// helmet goes on between them, its brim ending at 62, where the visor begins.
void draw_soldier_visor(Image& img, Rng& rng, const Look& k) {
    shoulders(img, k.gear, shade(k.gear, 0.7f));
    face(img, k.skin);
    line(img, vec2(42, 64), vec2(52, 96), 3, shade(k.gear, 0.5f));
    line(img, vec2(86, 64), vec2(76, 96), 3, shade(k.gear, 0.5f));
    rbox(img, vec2(64, 86), vec2(8, 1.5f), 1.5f, shade(k.skin, 0.5f));
    helmet(img, rng, k, 24);
    rbox(img, vec2(64, 70), vec2(25, 8), 6, linear(vec2(64, 62), shade(k.visor, 1.2f), vec2(64, 78), shade(k.visor, 0.45f)));
    line(img, vec2(46, 66), vec2(58, 66), 2, vec4(1, 1, 1, 0.7f));
}

// The head is a face painted in the gear colour, with a skin-coloured slot at eye height. The
// extra flag decides whether the goggles rest at y 46 or cover the slot at y 66.
void draw_balaclava(Image& img, Rng&, const Look& k) {
    shoulders(img, k.gear2, shade(k.gear2, 0.6f));
    face(img, k.gear, vec2(64, 66), vec2(27, 34));
    rbox(img, vec2(64, 66), vec2(22, 9), 7, k.skin);
    // Goggles on a strap across the forehead or over the eyes.
    float gy = k.extra ? 46.0f : 66.0f;
    rbox(img, vec2(64, gy), vec2(30, 3), 2, hex(0x202020));
    for (float x : {52.0f, 76.0f}) {
        disc(img, vec2(x, gy), 10, hex(0x303030));
        disc(img, vec2(x, gy), 7.5f, linear(vec2(x - 6, gy - 6), shade(k.visor, 1.3f), vec2(x + 6, gy + 6), shade(k.visor, 0.4f)));
        disc(img, vec2(x - 3, gy - 3), 2, vec4(1, 1, 1, 0.8f));
    }
    // Eyes are needed just when the goggles are up; at y 66 the lenses fill the same place.
    if (k.extra) eyes(img, vec2(53, 67), vec2(75, 67), 3.5f, k.eye);
}

void draw_gas_mask(Image& img, Rng&, const Look& k) {
    shoulders(img, k.gear2, shade(k.gear2, 0.6f));
    face(img, shade(k.gear, 0.9f), vec2(64, 64), vec2(30, 36));
    poly(img, {{40, 78}, {88, 78}, {76, 104}, {52, 104}}, shade(k.gear, 0.6f));
    for (float x : {50.0f, 78.0f}) {
        disc(img, vec2(x, 58), 12, hex(0x1a1a1a));
        disc(img, vec2(x, 58), 9, radial(vec2(x - 3, 55), 12, shade(k.visor, 1.2f), shade(k.visor, 0.25f)));
        disc(img, vec2(x - 4, 54), 2.5f, vec4(1, 1, 1, 0.75f));
    }
    disc(img, vec2(64, 96), 13, hex(0x2a2a2a));
    for (int i = -2; i <= 2; ++i) line(img, vec2(64 + float(i) * 4, 87), vec2(64 + float(i) * 4, 105), 1.5f, hex(0x555555));
    // Drawn last to cover the ends of the outer slats, which lie about 12 from the centre, within
    // the ring's band of 11.5 to 14.5.
    ring(img, vec2(64, 96), 13, 3, shade(k.gear2, 1.2f));
}

void draw_beret(Image& img, Rng& rng, const Look& k) {
    shoulders(img, k.gear2, shade(k.gear2, 0.5f));
    face(img, k.skin, vec2(64, 72), vec2(25, 30));
    eyes(img, vec2(54, 68), vec2(74, 68), 3.6f, k.eye);
    line(img, vec2(48, 61), vec2(59, 60), 2.5f, shade(k.skin, 0.35f));
    line(img, vec2(69, 60), vec2(80, 61), 2.5f, shade(k.skin, 0.35f));
    line(img, vec2(64, 70), vec2(62, 80), 2, shade(k.skin, 0.65f));
    // With y pointing down, angles from 0.5 to 2.6 lie on the lower half of the circle, so the
    // mouth curves into a smile.
    arc(img, vec2(64, 82), 7, 0.5f, 2.6f, 2, shade(k.skin, 0.4f));
    if (k.extra) rbox(img, vec2(64, 94), vec2(16, 5), 5, hex(0x3a2a1a, 0.85f));  // beard
    if (rng.chance(0.5)) line(img, vec2(77, 74), vec2(83, 86), 1.5f, hex(0x9a4040, 0.8f));  // scar
    // Rotating the sample point about the ellipse's own centre tilts the beret without moving it.
    // It comes after the face so that it covers the forehead.
    img.fill([=](vec2 p) { return sdf::ellipse(sdf::rotate(p, vec2(58, 44), -0.25f), vec2(58, 44), vec2(34, 13)); },
             radial(vec2(50, 38), 40, shade(k.gear, 1.3f), shade(k.gear, 0.6f)), vec4(20, 20, 100, 70));
    disc(img, vec2(78, 46), 5, hex(0xd8b040));
}

// Has no shoulders; three jointed legs a side fill the space instead. Each is two segments meeting
// at b, and the sign s mirrors them about x = 64.
void draw_spider(Image& img, Rng& rng, const Look& k) {
    vec4 chitin = hsv(k.hue + 0.35f + 0.3f * float(rng.uniform()), 0.55f + 0.3f * float(rng.uniform()), 0.35f + 0.3f * float(rng.uniform()));
    // Legs behind the head.
    for (int s : {-1, 1})
        for (int i = 0; i < 3; ++i) {
            vec2 a(64 + float(s) * 20, 70 + float(i) * 8);
            vec2 b(64 + float(s) * (44 + float(i) * 4), 52 + float(i) * 22);
            vec2 c2(64 + float(s) * (58 + float(i) * 2), 100 + float(i) * 10);
            line(img, a, b, 5, shade(chitin, 0.7f));
            line(img, b, c2, 4, shade(chitin, 0.6f));
        }
    oval(img, vec2(64, 66), vec2(32, 30), radial(vec2(56, 54), 40, shade(chitin, 1.6f), shade(chitin, 0.5f)));
    for (int i = 0; i < 24; ++i) {  // bristles
        // With y pointing down, -pi to 0.1 is the upper half of the head, so no bristles grow near
        // the fangs.
        float a = float(rng.range(-M_PI, 0.1));
        // Roots sit on a 30 by 28 ellipse, just inside the 32 by 30 head, so no gap shows at the
        // outline.
        vec2 p0 = vec2(64, 66) + vec2(std::cos(a) * 30, std::sin(a) * 28);
        line(img, p0, p0 + vec2(std::cos(a), std::sin(a)) * float(rng.range(3, 7)), 1.2f, shade(chitin, 0.4f));
    }
    vec4 glow_c = k.visor;
    for (float x : {54.0f, 74.0f}) {
        // The glow goes under the solid eye and shows as a halo, as its radius is 13 against 7.
        glow(img, vec2(x, 60), 13, vec4(vec3(glow_c), 0.5f));
        disc(img, vec2(x, 60), 7, radial(vec2(x - 2, 58), 8, shade(glow_c, 1.4f), shade(glow_c, 0.3f)));
        disc(img, vec2(x - 2, 57), 1.8f, vec4(1, 1, 1, 0.9f));
    }
    // Six small eyes join the two large ones to make eight.
    for (vec2 e : {vec2(44, 50), vec2(84, 50), vec2(50, 44), vec2(78, 44), vec2(59, 47), vec2(69, 47)})
        disc(img, e, 3, shade(glow_c, 0.9f));
    // Fangs.
    poly(img, {{52, 82}, {60, 84}, {56, 102}}, hex(0xe8e0d0));
    poly(img, {{76, 82}, {68, 84}, {72, 102}}, hex(0xe8e0d0));
}

void draw_skull(Image& img, Rng& rng, const Look& k) {
    shoulders(img, k.gear, shade(k.gear, 0.5f));
    vec4 bone = hex(0xe8e0c8);
    oval(img, vec2(64, 60), vec2(30, 30), radial(vec2(56, 50), 40, hex(0xfffaf0), shade(bone, 0.75f)));
    rbox(img, vec2(64, 86), vec2(17, 11), 6, shade(bone, 0.85f));
    for (float x : {52.0f, 76.0f}) {
        oval(img, vec2(x, 64), vec2(9, 10), hex(0x151010));
        glow(img, vec2(x, 65), 6, vec4(vec3(k.visor), 0.9f));
    }
    poly(img, {{64, 70}, {59, 80}, {69, 80}}, hex(0x201818));
    for (int i = -2; i <= 2; ++i) line(img, vec2(64 + float(i) * 6, 84), vec2(64 + float(i) * 6, 96), 1.6f, hex(0x5a5040));
    // With top 16 the brim ends at y 54, exactly where the eye sockets begin. The crack lies where
    // the helmet would sit, so it is drawn on bare skulls alone.
    if (k.extra) helmet(img, rng, k, 16);
    else line(img, vec2(70, 36), vec2(78, 50), 1.5f, hex(0x7a6a50));  // crack
}

void draw_robot(Image& img, Rng&, const Look& k) {
    shoulders(img, shade(k.gear, 0.8f), hex(0x888888));
    // Mixing the gear colour 0.6 of the way towards grey keeps a tint of it while reading as
    // metal.
    vec4 metal = mix4(k.gear, hex(0xb0b8c0), 0.6f);
    line(img, vec2(64, 30), vec2(64, 14), 3, hex(0x909090));
    disc(img, vec2(64, 13), 5, k.visor);
    img.shadow([](vec2 p) { return sdf::box(p, vec2(64, 66), vec2(30, 34), 9); }, vec2(0, 3), 4, vec4(0, 0, 0, 0.4f));
    rbox(img, vec2(64, 66), vec2(30, 34), 9, linear(vec2(34, 40), shade(metal, 1.3f), vec2(94, 100), shade(metal, 0.55f)));
    // The extra flag chooses a single glowing bar; otherwise there are two round eyes.
    if (k.extra) {
        rbox(img, vec2(64, 58), vec2(22, 8), 7, hex(0x101418));
        rbox(img, vec2(64, 58), vec2(18, 4), 4, k.visor);
        glow(img, vec2(64, 58), 20, vec4(vec3(k.visor), 0.3f));
    } else {
        for (float x : {52.0f, 76.0f}) {
            disc(img, vec2(x, 58), 8, hex(0x101418));
            disc(img, vec2(x, 58), 5, k.visor);
            glow(img, vec2(x, 58), 12, vec4(vec3(k.visor), 0.35f));
        }
    }
    for (int i = 0; i < 4; ++i) line(img, vec2(50, 80 + float(i) * 5), vec2(78, 80 + float(i) * 5), 2, hex(0x303438));
    for (vec2 b : {vec2(40, 40), vec2(88, 40), vec2(40, 92), vec2(88, 92)}) disc(img, b, 2.2f, hex(0x505050));
}

void draw_alien(Image& img, Rng&, const Look& k) {
    shoulders(img, k.gear2, shade(k.gear2, 0.6f));
    // The skin hue is shifted by 0.35 from k.hue, which the background uses directly, so the head
    // stands out from it.
    vec4 skin = hsv(k.hue + 0.35f, 0.4f, 0.65f);
    poly(img, {{64, 22}, {94, 38}, {98, 62}, {82, 96}, {64, 106}, {46, 96}, {30, 62}, {34, 38}},
         radial(vec2(56, 44), 60, shade(skin, 1.35f), shade(skin, 0.55f)));
    for (int s : {-1, 1}) {
        vec2 c(64 + float(s) * 15, 66);
        // The tilt takes its sign from s, so the two eyes slant as mirror images.
        img.fill([=](vec2 p) { return sdf::ellipse(sdf::rotate(p, c, float(s) * 0.55f), c, vec2(13, 7)); },
                 hex(0x08080c), vec4(40, 50, 90, 82));
        disc(img, c + vec2(float(-s) * 3, -2), 2.2f, vec4(1, 1, 1, 0.8f));
    }
    line(img, vec2(60, 90), vec2(68, 90), 1.5f, shade(skin, 0.4f));
    if (k.extra) for (int s : {-1, 1}) line(img, vec2(64 + float(s) * 10, 26), vec2(64 + float(s) * 20, 8), 2, shade(skin, 0.7f));
}

// Uses neither a generator nor a Look, so the picture for index 0 doesn't depend on any seed.
void draw_none(Image& img) {
    rbox(img, C, vec2(63, 63), 18, radial(vec2(64, 52), 95, hex(0x5a5e64), hex(0x202226)));
    vec4 sil = hex(0x8a9098);
    img.fill([](vec2 p) { return std::max(sdf::ellipse(p, vec2(64, 140), vec2(50, 40)), sdf::box(p, C, vec2(63, 63), 18)); },
             sil, vec4(0, 96, 128, 128));
    oval(img, vec2(64, 60), vec2(24, 28), sil);
    // A question mark on the head.
    arc(img, vec2(64, 52), 9, float(M_PI) * 1.0f, float(M_PI) * 2.25f, 5, hex(0x2a2d32));
    line(img, vec2(66, 61), vec2(64, 68), 5, hex(0x2a2d32));
    disc(img, vec2(64, 76), 3, hex(0x2a2d32));
}

// The result depends on the three arguments alone. Adding, removing or moving a random draw here
// or in a painter changes what the later draws get, and so the finished portraits.
Image avatar(int index, uint64_t seed, int attempt) {
    Image img(S, S);
    if (index == 0) {
        draw_none(img);
        return img;
    }
    Rng r(seed);
    Look k;
    // Steps of the golden ratio's fraction spread neighbouring hues widely round the colour
    // circle, and a retry moves on by 0.29. At attempt 0, index 1 gives 0.728, and index 2 gives
    // 1.346, which wraps to 0.346.
    k.hue = float(std::fmod(0.11 + index * 0.6180339887 + attempt * 0.29, 1.0));
    // The limits passed to below must match the palette lengths: 6 skins, 12 gears and 6 visors.
    k.skin = hex(kSkin[r.below(6)]);
    k.gear = hex(kGear[r.below(12)]);
    k.gear2 = hex(kGear[r.below(12)]);
    k.visor = hex(kVisor[r.below(6)]);
    k.eye = hsv(float(r.uniform()), 0.6f, 0.55f);
    k.pattern = r.below(4);
    k.extra = r.chance(0.5);
    // The motif has its own draw and is independent of k.pattern, which is left for the helmet.
    background(img, r, k.hue, r.below(4));
    // The index alone picks the painter, so a retry changes colours and details but not the kind
    // of figure. Indices 1 and 9 both give a visor soldier; index 5 gives the spider.
    switch ((index - 1) % 8) {
    case 0: draw_soldier_visor(img, r, k); break;
    case 1: draw_balaclava(img, r, k); break;
    case 2: draw_gas_mask(img, r, k); break;
    case 3: draw_beret(img, r, k); break;
    case 4: draw_spider(img, r, k); break;
    case 5: draw_skull(img, r, k); break;
    case 6: draw_robot(img, r, k); break;
    default: draw_alien(img, r, k); break;
    }
    // Frame.
    img.fill([](vec2 p) { return std::fabs(sdf::box(p, C, vec2(62, 62), 18)) - 1.2f; }, vec4(1, 1, 1, 0.25f), whole(img));
    return img;
}

}  // namespace

void make_avatars(Output& out) {
    std::vector<Image> made;
    for (int i = 0; i < 64; ++i) {
        uint64_t seed = 7000 + uint64_t(i);
        Image img = avatar(i, seed, 0);
        // Redraw with other colours until it stands apart from every earlier one at thumbnail size.
        for (int attempt = 1;; ++attempt) {
            bool close = false;
            // The list includes picture 0, so portraits must also differ from the blank one. Once
            // close is true, the remaining comparisons are skipped.
            for (auto& m : made) close = close || thumb_distance(m, img) < 0.05f;
            if (!close) break;
            // By now the first try and 39 redraws have failed, so the last picture is kept with a
            // warning rather than looping without end.
            if (attempt == 40) {
                std::fprintf(stderr, "artgen: avatar %d stays close to an earlier one\n", i);
                break;
            }
            // Indices differ by at most 63, so steps of 1000 keep retry seeds apart from those of
            // other avatars: 7005 becomes 8005, then 9005.
            img = avatar(i, seed + 1000 * uint64_t(attempt), attempt);
        }
        char name[64];
        std::snprintf(name, sizeof name, "art/avatars/avatar_%02d.png", i);
        // Has to come before the move below, which gives the pixels away.
        out.image("avatars", i, name, img);
        made.push_back(std::move(img));
    }
}

}  // namespace artgen
