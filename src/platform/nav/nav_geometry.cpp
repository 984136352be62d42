/*
 * Collects triangles and gate boxes into one soup, where each added piece is indexed from the
 * vertex count found before its own vertices went in.
 */
#include "platform/nav/nav_geometry.h"

namespace aranea::nav {

void NavGeometry::add_triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    uint32_t base = uint32_t(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

void NavGeometry::add_box(const glm::vec3& lo, const glm::vec3& hi) {
    uint32_t base = uint32_t(vertices.size());
    // Bits 0, 1 and 2 of i pick the high x, y and z, and the face table relies on that numbering:
    // corner 5 (binary 101) is hi.x, lo.y, hi.z.
    for (int i = 0; i < 8; ++i)
        vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Each face as two triangles whose cross product points outward.
    static const uint32_t faces[6][4] = {
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
    };
    for (auto& f : faces) {
        indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2]});
        indices.insert(indices.end(), {base + f[0], base + f[2], base + f[3]});
    }
}

void NavGeometry::append(const NavGeometry& o) {
    // The other soup's indices are shifted past the vertices already here: with 8 present, its
    // index 2 becomes 10.
    uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), o.vertices.begin(), o.vertices.end());
    for (uint32_t i : o.indices) indices.push_back(base + i);
    gates.insert(gates.end(), o.gates.begin(), o.gates.end());
}

}  // namespace aranea::nav
