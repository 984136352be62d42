// RGBA pictures drawn with anti-aliased distance-field shapes, saved as PNG.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace artgen {

using glm::vec2;
using glm::vec3;
using glm::vec4;

// Colour from 0xRRGGBB, opaque.
vec4 hex(unsigned rgb, float alpha = 1.0f);
vec4 mix4(vec4 a, vec4 b, float t);
// Hue 0..1, saturation, value to an opaque colour.
vec4 hsv(float h, float s, float v, float a = 1.0f);
vec4 shade(vec4 c, float k);  // scales the colour (k < 1 darker), keeps alpha

// Signed distance of a point to a shape, in pixels (negative inside).
using Sdf = std::function<float(vec2)>;
// Colour of a point inside a shape.
using PaintFn = std::function<vec4(vec2)>;

namespace sdf {
float circle(vec2 p, vec2 c, float r);
float box(vec2 p, vec2 c, vec2 half, float round = 0);
float segment(vec2 p, vec2 a, vec2 b, float half_width);
float polygon(vec2 p, const std::vector<vec2>& pts);
float ellipse(vec2 p, vec2 c, vec2 r);
vec2 rotate(vec2 p, vec2 about, float radians);
std::vector<vec2> star(vec2 c, float outer, float inner, int points, float turn = 0);
}  // namespace sdf

class Image {
public:
    Image(int w, int h, vec4 fill = vec4(0));
    int width() const { return w_; }
    int height() const { return h_; }
    vec4& at(int x, int y) { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
    const vec4& at(int x, int y) const { return px_[size_t(y) * size_t(w_) + size_t(x)]; }

    // Composites a shape over the picture; bbox limits the pixels visited (x0, y0, x1, y1).
    void fill(const Sdf& shape, const PaintFn& paint, vec4 bbox);
    void fill(const Sdf& shape, vec4 colour, vec4 bbox);
    void fill(const Sdf& shape, vec4 colour);  // whole picture
    // Paints every pixel through fn(p, old) (backgrounds, textures, effects).
    void map(const std::function<vec4(vec2, vec4)>& fn);
    // A soft shadow of a shape: its blurred coverage in colour, offset.
    void shadow(const Sdf& shape, vec2 offset, float blur, vec4 colour);
    // Box blur of the whole picture, radius in pixels.
    void blur(int radius);
    // Area-average down to w x h.
    Image downsample(int w, int h) const;
    // 8-bit RGBA PNG; false when the file cannot be written.
    bool save_png(const std::string& path) const;

private:
    int w_, h_;
    std::vector<vec4> px_;
};

// Linear gradient from a (at point pa) to b (at point pb).
PaintFn linear(vec2 pa, vec4 a, vec2 pb, vec4 b);
// Radial gradient from the centre colour to the rim colour at radius r.
PaintFn radial(vec2 c, float r, vec4 centre, vec4 rim);
PaintFn solid(vec4 c);

}  // namespace artgen
