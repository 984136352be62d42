/*
 * Draws anti-aliased shapes into a float RGBA picture with straight (not premultiplied) alpha. A
 * shape is a function giving signed pixel distance, negative inside; fill and shadow sample it at
 * pixel centres, turn distance into coverage and blend a colour through over(). The sdf helpers
 * compute such distances, while linear, radial and solid build the colour functions. Later calls
 * paint on top of earlier ones, and channels stay floats until save_png clamps and rounds them to
 * bytes.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <stb/stb_image_write.h>

namespace artgen {

vec4 hex(unsigned rgb, float alpha) {
    return vec4(float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f,
                alpha);
}

vec4 mix4(vec4 a, vec4 b, float t) { return a + (b - a) * t; }

vec4 hsv(float h, float s, float v, float a) {
    // Hue wraps, so -0.25 acts as 0.75. The three ramps then give the pure hue: h = 1/3 yields (0,
    // 2, 0), clamped to green.
    h = h - std::floor(h);
    float r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2), b = 2 - std::fabs(h * 6 - 4);
    vec3 rgb = glm::clamp(vec3(r, g, b), 0.0f, 1.0f);
    rgb = ((rgb - 1.0f) * s + 1.0f) * v;
    return vec4(rgb, a);
}

vec4 shade(vec4 c, float k) { return vec4(glm::clamp(vec3(c) * k, 0.0f, 1.0f), c.a); }

namespace sdf {

float circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }

float box(vec2 p, vec2 c, vec2 half, float round) {
    // half includes the rounding: the box is shrunk by round, then its distance is lowered by
    // round to grow it back with curved corners.
    vec2 d = glm::abs(p - c) - half + round;
    return glm::length(glm::max(d, vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - round;
}

float segment(vec2 p, vec2 a, vec2 b, float hw) {
    vec2 pa = p - a, ba = b - a;
    // Clamping to 0..1 gives round caps; the floor on the divisor lets a == b work as a circle.
    float h = glm::clamp(glm::dot(pa, ba) / std::max(1e-6f, glm::dot(ba, ba)), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - hw;
}

float polygon(vec2 p, const std::vector<vec2>& v) {
    // Reads v[0], so the list must not be empty. d holds squared distance until the single square
    // root at the end.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, i++) {
        vec2 e = v[j] - v[i], w = p - v[i];
        vec2 b = w - e * glm::clamp(glm::dot(w, e) / std::max(1e-6f, glm::dot(e, e)), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Each edge crossed by a horizontal ray from p flips the sign, so an odd count means
        // inside. The >= and < pair keeps a shared vertex from being counted twice.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float ellipse(vec2 p, vec2 c, vec2 r) {
    vec2 q = (p - c) / r;
    float k = glm::length(q);
    // First-order distance: exact on circles, close enough for drawing.
    vec2 grad = q / (r * std::max(k, 1e-6f));
    return (k - 1.0f) / std::max(glm::length(grad), 1e-6f);
}

vec2 rotate(vec2 p, vec2 about, float a) {
    vec2 d = p - about;
    float c = std::cos(a), s = std::sin(a);
    return about + vec2(c * d.x - s * d.y, s * d.x + c * d.y);
}

std::vector<vec2> star(vec2 c, float outer, float inner, int points, float turn) {
    std::vector<vec2> out;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at -90 degrees, which is up because y grows downwards; 5 points give 10 vertices
        // 36 degrees apart.
        float a = turn - float(M_PI) / 2 + float(i) * float(M_PI) / float(points);
        float r = (i % 2) ? inner : outer;
        out.push_back(c + vec2(std::cos(a), std::sin(a)) * r);
    }
    return out;
}

}  // namespace sdf

Image::Image(int w, int h, vec4 fill) : w_(w), h_(h), px_(size_t(w) * size_t(h), fill) {}

static inline vec4 over(vec4 dst, vec4 src, float cov) {
    float a = src.a * cov;
    if (a <= 0) return dst;
    // Source-over on straight alpha: colours are weighted by alpha, then divided by the result's
    // alpha. Half-covered opaque black over opaque white gives 0.5 grey, alpha 1.
    float out_a = a + dst.a * (1 - a);
    if (out_a <= 1e-6f) return vec4(0);
    vec3 rgb = (vec3(src) * a + vec3(dst) * dst.a * (1 - a)) / out_a;
    return vec4(rgb, out_a);
}

void Image::fill(const Sdf& shape, const PaintFn& paint, vec4 bbox) {
    // One extra pixel on each side keeps the soft edge that spills past a tight bbox; clamping to
    // the picture keeps at() in range.
    int x0 = std::max(0, int(std::floor(bbox.x)) - 1), y0 = std::max(0, int(std::floor(bbox.y)) - 1);
    int x1 = std::min(w_, int(std::ceil(bbox.z)) + 1), y1 = std::min(h_, int(std::ceil(bbox.w)) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            vec2 p(float(x) + 0.5f, float(y) + 0.5f);
            float d = shape(p);
            // An edge through the pixel centre (d = 0) gives half coverage; full coverage starts
            // at d = -0.5.
            float cov = glm::clamp(0.5f - d, 0.0f, 1.0f);
            if (cov <= 0) continue;
            at(x, y) = over(at(x, y), paint(p), cov);
        }
}

void Image::fill(const Sdf& shape, vec4 colour, vec4 bbox) { fill(shape, solid(colour), bbox); }

void Image::fill(const Sdf& shape, vec4 colour) { fill(shape, solid(colour), vec4(0, 0, float(w_), float(h_))); }

void Image::map(const std::function<vec4(vec2, vec4)>& fn) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) at(x, y) = fn(vec2(float(x) + 0.5f, float(y) + 0.5f), at(x, y));
}

void Image::shadow(const Sdf& shape, vec2 offset, float blur_px, vec4 colour) {
    Image mask(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            // Subtracting the offset from the sample point moves the shadow by plus offset.
            vec2 p(float(x) + 0.5f - offset.x, float(y) + 0.5f - offset.y);
            float d = shape(p);
            // The fade is blur_px wide and centred on the edge: with 8, coverage runs from 1 at d
            // = -4 to 0 at d = 4.
            float cov = glm::clamp(0.5f - d / std::max(1.0f, blur_px), 0.0f, 1.0f);
            mask.at(x, y) = vec4(cov);
        }
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) at(x, y) = over(at(x, y), colour, mask.at(x, y).a);
}

void Image::blur(int r) {
    if (r <= 0) return;
    std::vector<vec4> tmp(px_.size());
    // Horizontal pass, then vertical, which equals a square box at far fewer reads. tmp keeps
    // averaged pixels from feeding their neighbours, and clamped indices repeat the border.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                vec4 sum(0);
                int n = 0;
                for (int k = -r; k <= r; ++k) {
                    int xx = pass == 0 ? std::clamp(x + k, 0, w_ - 1) : x;
                    int yy = pass == 1 ? std::clamp(y + k, 0, h_ - 1) : y;
                    sum += px_[size_t(yy) * size_t(w_) + size_t(xx)];
                    ++n;
                }
                tmp[size_t(y) * size_t(w_) + size_t(x)] = sum / float(n);
            }
        px_.swap(tmp);
    }
}

Image Image::downsample(int w, int h) const {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer bounds tile the source without gaps: 10 pixels to 4 gives 0-2, 2-5, 5-7,
            // 7-10. The max keeps at least one source pixel when enlarging.
            int sx0 = x * w_ / w, sx1 = std::max(sx0 + 1, (x + 1) * w_ / w);
            int sy0 = y * h_ / h, sy1 = std::max(sy0 + 1, (y + 1) * h_ / h);
            vec4 sum(0);
            for (int yy = sy0; yy < sy1; ++yy)
                for (int xx = sx0; xx < sx1; ++xx) sum += at(xx, yy);
            out.at(x, y) = sum / float((sx1 - sx0) * (sy1 - sy0));
        }
    return out;
}

bool Image::save_png(const std::string& path) const {
    std::vector<uint8_t> bytes(px_.size() * 4);
    for (size_t i = 0; i < px_.size(); ++i)
        for (int c = 0; c < 4; ++c)
            bytes[i * 4 + size_t(c)] = uint8_t(std::lround(glm::clamp(px_[i][c], 0.0f, 1.0f) * 255.0f));
    return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
}

PaintFn linear(vec2 pa, vec4 a, vec2 pb, vec4 b) {
    vec2 d = pb - pa;
    float len2 = std::max(1e-6f, glm::dot(d, d));
    // Captures by value, so the returned function outlives this call. Beyond either end the clamp
    // holds the end colour.
    return [=](vec2 p) { return mix4(a, b, glm::clamp(glm::dot(p - pa, d) / len2, 0.0f, 1.0f)); };
}

PaintFn radial(vec2 c, float r, vec4 centre, vec4 rim) {
    return [=](vec2 p) { return mix4(centre, rim, glm::clamp(glm::length(p - c) / r, 0.0f, 1.0f)); };
}

PaintFn solid(vec4 c) {
    return [=](vec2) { return c; };
}

}  // namespace artgen
