/*
 * Builds ready-made meshes centred on the origin, except the cone, whose base lies at y = 0. Box
 * and quad are made with add_quad, round sides with lathe and end caps with disc, while plane
 * writes its own grid. The three helpers append to the mesh they are given and offset their
 * indices by the vertices already there, so one shape can combine several calls. Surfaces that
 * meet at an edge have their own vertices there, which keeps their normals apart and the edge
 * sharp.
 */
#include "platform/render/mesh_factory.h"

#include <algorithm>
#include <cmath>

namespace aranea::render::shapes {

namespace {
constexpr float pi = 3.14159265358979f;

// A quad from four corners given clockwise seen from the front (a lower-left, b upper-left,
// c upper-right, d lower-right).
void add_quad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
    uint32_t base = uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    // v grows downwards: the lower corners a and d get 1, the upper ones 0.
    m.uvs.insert(m.uvs.end(), {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A surface of revolution around y: profile points (radius, y) from bottom to top, with the
// normals of the profile.
void lathe(Mesh& m, const std::vector<glm::vec2>& prof, const std::vector<glm::vec2>& prof_n, int segments) {
    uint32_t base = uint32_t(m.positions.size());
    // prof_n is read row by row with prof, so it must be at least as long.
    int rows = int(prof.size());
    for (int r = 0; r < rows; ++r) {
        // One extra vertex closes each ring: it returns to the position of angle 0 but has u = 1,
        // so the texture does not run backwards over the last segment.
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * pi * float(s) / float(segments);
            float ca = std::cos(a), sa = std::sin(a);
            // The cosine at a pole rounds to a tiny value that may be negative; snapping it to 0
            // puts the whole ring on the axis.
            float radius = prof[r].x > 1e-6f ? prof[r].x : 0.0f;
            m.positions.push_back({radius * ca, prof[r].y, radius * sa});
            m.normals.push_back(glm::normalize(glm::vec3(prof_n[r].x * ca, prof_n[r].y, prof_n[r].x * sa)));
            m.uvs.push_back({float(s) / float(segments), 1.0f - float(r) / float(std::max(1, rows - 1))});
        }
    }
    // With 8 segments a ring has 9 vertices, so the vertex above a is a + 9.
    uint32_t stride = uint32_t(segments + 1);
    for (int r = 0; r + 1 < rows; ++r) {
        for (int s = 0; s < segments; ++s) {
            uint32_t a = base + uint32_t(r) * stride + uint32_t(s);
            uint32_t b = a + stride;     // above a
            uint32_t c = b + 1;          // above, next angle
            uint32_t d = a + 1;
            // Angle grows from +x towards +z; this order faces outwards. A ring of radius 0
            // (a pole) would make one of the two triangles empty.
            if (prof[r].x > 1e-6f) m.indices.insert(m.indices.end(), {a, c, d});
            if (prof[r + 1].x > 1e-6f) m.indices.insert(m.indices.end(), {a, b, c});
        }
    }
}

// A fan around a centre vertex. Its rim vertices are its own, with vertical normals, so they do
// not blend with the wall of a lathe.
void disc(Mesh& m, float radius, float y, bool up, int segments) {
    uint32_t centre = uint32_t(m.positions.size());
    glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
    m.positions.push_back({0, y, 0});
    m.normals.push_back(n);
    m.uvs.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * pi * float(s) / float(segments);
        m.positions.push_back({radius * std::cos(a), y, radius * std::sin(a)});
        m.normals.push_back(n);
        m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t i = centre + 1 + uint32_t(s);
        // The rim runs from +x towards +z, anticlockwise seen from above, so the upper side swaps
        // the two rim indices.
        if (up) m.indices.insert(m.indices.end(), {centre, i + 1, i});
        else m.indices.insert(m.indices.end(), {centre, i, i + 1});
    }
}
}  // namespace

// Six separate quads with 24 vertices, because each corner needs three different normals.
MeshPtr box(const glm::vec3& size) {
    auto m = std::make_shared<Mesh>();
    glm::vec3 h = size * 0.5f;
    // Each face seen from outside: lower-left, upper-left, upper-right, lower-right.
    add_quad(*m, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {0, 0, -1});  // front (-z)
    add_quad(*m, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {0, 0, 1});      // back (+z)
    add_quad(*m, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z}, {-1, 0, 0}); // left
    add_quad(*m, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0});      // right
    add_quad(*m, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0});      // top
    add_quad(*m, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {0, -1, 0}); // bottom
    return m;
}

MeshPtr plane(float width, float depth, int cx, int cz) {
    auto m = std::make_shared<Mesh>();
    // At least one cell each way, which also keeps the divisions for u and v away from zero.
    cx = std::max(1, cx);
    cz = std::max(1, cz);
    for (int z = 0; z <= cz; ++z)
        for (int x = 0; x <= cx; ++x) {
            float u = float(x) / float(cx), v = float(z) / float(cz);
            m->positions.push_back({(u - 0.5f) * width, 0, (v - 0.5f) * depth});
            m->normals.push_back({0, 1, 0});
            // The uvs count cells rather than ending at 1: with cx = 4, u runs from 0 to 4.
            m->uvs.push_back({u * float(cx), v * float(cz)});
        }
    uint32_t stride = uint32_t(cx + 1);
    for (int z = 0; z < cz; ++z)
        for (int x = 0; x < cx; ++x) {
            // With cx = 2 the stride is 3, so the first cell uses a = 0, b = 3, c = 4 and d = 1.
            uint32_t a = uint32_t(z) * stride + uint32_t(x);  // near-left
            uint32_t b = a + stride;                           // far-left
            uint32_t c = b + 1, d = a + 1;
            m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
        }
    return m;
}

MeshPtr quad(float w, float h) {
    auto m = std::make_shared<Mesh>();
    add_quad(*m, {-w / 2, -h / 2, 0}, {-w / 2, h / 2, 0}, {w / 2, h / 2, 0}, {w / 2, -h / 2, 0}, {0, 0, -1});
    return m;
}

MeshPtr sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    std::vector<glm::vec2> p, n;
    for (int r = 0; r <= rings; ++r) {
        // Latitude from the lower pole to the upper: 4 rings give -90, -45, 0, 45 and 90 degrees.
        float t = -pi / 2 + pi * float(r) / float(rings);
        n.push_back({std::cos(t), std::sin(t)});
        p.push_back(n.back() * radius);
    }
    lathe(*m, p, n, segments);
    return m;
}

MeshPtr cylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    // Two rows with horizontal normals: the wall shades smoothly around the axis and evenly along
    // its height.
    lathe(*m, {{radius, -height / 2}, {radius, height / 2}}, {{1, 0}, {1, 0}}, segments);
    disc(*m, radius, height / 2, true, segments);
    disc(*m, radius, -height / 2, false, segments);
    return m;
}

MeshPtr capsule(float radius, float height, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    // Half the straight part, since height includes both caps: radius 0.5 and height 2 give 0.5. A
    // height below the diameter gives 0, leaving a full sphere.
    float half = std::max(0.0f, height / 2 - radius);
    std::vector<glm::vec2> p, n;
    for (int r = 0; r <= rings; ++r) {   // lower cap
        float t = -pi / 2 + (pi / 2) * float(r) / float(rings);
        n.push_back({std::cos(t), std::sin(t)});
        p.push_back(n.back() * radius + glm::vec2(0, -half));
    }
    // Starts at the equator again, so that row occurs twice, 2 * half apart; the band lathe puts
    // between them is the straight wall.
    for (int r = 0; r <= rings; ++r) {   // upper cap
        float t = (pi / 2) * float(r) / float(rings);
        n.push_back({std::cos(t), std::sin(t)});
        p.push_back(n.back() * radius + glm::vec2(0, half));
    }
    lathe(*m, p, n, segments);
    return m;
}

MeshPtr cone(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    // At right angles to the slope: radius 3 and height 4 give (0.8, 0.6) against a slope of (-3,
    // 4).
    glm::vec2 sn = glm::normalize(glm::vec2(height, radius));
    // The tip is a ring of radius 0, so lathe makes one triangle per segment here.
    lathe(*m, {{radius, 0}, {0, height}}, {sn, sn}, segments);
    disc(*m, radius, 0, false, segments);
    return m;
}

}  // namespace aranea::render::shapes
