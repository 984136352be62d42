// Shape helpers shared by the picture generators.
#pragma once
#include <algorithm>
#include <cmath>

#include "image.h"

namespace artgen {

// Turns simple shapes into calls to Image::fill. Each helper passes a signed distance, negative
// inside the shape, a colour or paint function, and a box of minimum and maximum corners around
// the shape. Round shapes and boxes take radii or half sizes, while lines, rings and arcs take
// their full stroke width. The distance functions capture their values by copy.
inline vec4 bbox_circle(vec2 c, float r) { return vec4(c.x - r, c.y - r, c.x + r, c.y + r); }
inline vec4 bbox_box(vec2 c, vec2 h) { return vec4(c.x - h.x, c.y - h.y, c.x + h.x, c.y + h.y); }
inline vec4 whole(const Image& img) { return vec4(0, 0, float(img.width()), float(img.height())); }

inline void disc(Image& img, vec2 c, float r, vec4 col) {
    img.fill([=](vec2 p) { return sdf::circle(p, c, r); }, col, bbox_circle(c, r + 2));
}
inline void disc(Image& img, vec2 c, float r, const PaintFn& paint) {
    img.fill([=](vec2 p) { return sdf::circle(p, c, r); }, paint, bbox_circle(c, r + 2));
}
// The band is centred on r and reaches w / 2 to either side, so r 13 with w 3 covers radii 11.5 to
// 14.5.
inline void ring(Image& img, vec2 c, float r, float w, vec4 col) {
    img.fill([=](vec2 p) { return std::fabs(sdf::circle(p, c, r)) - w / 2; }, col, bbox_circle(c, r + w + 2));
}
inline void oval(Image& img, vec2 c, vec2 r, vec4 col) {
    img.fill([=](vec2 p) { return sdf::ellipse(p, c, r); }, col, bbox_box(c, r + 2.0f));
}
inline void oval(Image& img, vec2 c, vec2 r, const PaintFn& paint) {
    img.fill([=](vec2 p) { return sdf::ellipse(p, c, r); }, paint, bbox_box(c, r + 2.0f));
}
// h is half the size: vec2(63, 63) around (64, 64) spans 1 to 127.
inline void rbox(Image& img, vec2 c, vec2 h, float round, vec4 col) {
    img.fill([=](vec2 p) { return sdf::box(p, c, h, round); }, col, bbox_box(c, h + 2.0f));
}
inline void rbox(Image& img, vec2 c, vec2 h, float round, const PaintFn& paint) {
    img.fill([=](vec2 p) { return sdf::box(p, c, h, round); }, paint, bbox_box(c, h + 2.0f));
}
inline void line(Image& img, vec2 a, vec2 b, float width, vec4 col) {
    // The stroke reaches half its width past the points, so padding by the full width leaves spare
    // room at any thickness.
    vec4 bb(std::min(a.x, b.x) - width, std::min(a.y, b.y) - width, std::max(a.x, b.x) + width,
            std::max(a.y, b.y) + width);
    img.fill([=](vec2 p) { return sdf::segment(p, a, b, width / 2); }, col, bb);
}
inline vec4 bbox_points(const std::vector<vec2>& pts) {
    // Starts inside out, so the first point sets all four sides. An empty list returns this
    // inverted box.
    vec4 bb(1e9f, 1e9f, -1e9f, -1e9f);
    for (auto& q : pts) bb = vec4(std::min(bb.x, q.x), std::min(bb.y, q.y), std::max(bb.z, q.x), std::max(bb.w, q.y));
    return bb;
}
inline void poly(Image& img, std::vector<vec2> pts, vec4 col) {
    vec4 bb = bbox_points(pts);
    img.fill([pts](vec2 p) { return sdf::polygon(p, pts); }, col, bb);
}
inline void poly(Image& img, std::vector<vec2> pts, const PaintFn& paint) {
    vec4 bb = bbox_points(pts);
    img.fill([pts](vec2 p) { return sdf::polygon(p, pts); }, paint, bb);
}
// inner is a fraction of r: with r 9 the notches lie at 3.78.
inline void star(Image& img, vec2 c, float r, vec4 col, int points = 5, float inner = 0.42f, float turn = 0) {
    poly(img, sdf::star(c, r, r * inner, points, turn), col);
}
// A circular arc (angles in radians, 0 = right, clockwise on screen) of the given width.
inline void arc(Image& img, vec2 c, float r, float a0, float a1, float w, vec4 col) {
    img.fill(
        [=](vec2 p) {
            vec2 d = p - c;
            float a = std::atan2(d.y, d.x);
            float mid = (a0 + a1) / 2, half = (a1 - a0) / 2;
            // Wraps the offset from the middle angle into -pi to pi, so arcs may cross the jump in
            // atan2. For an arc from pi to 2.25 pi the middle is 1.625 pi; straight up is -0.5 pi,
            // which gives -2.125 pi and wraps to -0.125 pi, inside the half width of 0.625 pi.
            float da = std::remainder(a - mid, 2 * float(M_PI));
            if (std::fabs(da) <= half) return std::fabs(glm::length(d) - r) - w / 2;
            // Past either end the distance is measured to the nearer end point, which rounds the
            // caps.
            vec2 e0 = c + vec2(std::cos(a0), std::sin(a0)) * r, e1 = c + vec2(std::cos(a1), std::sin(a1)) * r;
            return std::min(glm::length(p - e0), glm::length(p - e1)) - w / 2;
        },
        col, bbox_circle(c, r + w + 2));
}
// Soft glow: a disc whose alpha falls off to the rim.
inline void glow(Image& img, vec2 c, float r, vec4 col) {
    img.fill([=](vec2 p) { return sdf::circle(p, c, r); },
             [=](vec2 p) {
                 float t = glm::clamp(glm::length(p - c) / r, 0.0f, 1.0f);
                 // Squaring the falloff concentrates the light: halfway out, a quarter of the
                 // alpha is left.
                 return vec4(vec3(col), col.a * (1 - t) * (1 - t));
             },
             bbox_circle(c, r + 2));
}

}  // namespace artgen
