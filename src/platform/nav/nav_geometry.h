// Triangle soup that a navigation mesh is built from: the static solids of a zone.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace aranea::nav {

// Winding: cross(b - a, c - a) points out of the solid, so a floor's top faces up.
// Walls, ceilings and roofs belong here too: they bound where agents can stand.
struct NavGeometry {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle

    // Appends one triangle.
    void add_triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
    // Appends an axis-aligned solid box (12 outward-wound triangles).
    void add_box(const glm::vec3& min, const glm::vec3& max);
    // Appends another soup.
    void append(const NavGeometry& other);
    size_t triangle_count() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
};

}  // namespace aranea::nav
