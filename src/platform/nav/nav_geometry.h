// Triangle soup that a navigation mesh is built from: the static solids of a zone.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace aranea::nav {

// Winding: cross(b - a, c - a) points out of the solid, so a floor's top faces up.
// Walls, ceilings and roofs belong here too: they bound where agents can stand.
// A doorway that can be shut: the walkable ground inside the box becomes polygons of their own,
// which NavSystem::set_gate opens and closes for agents. Paths from NavMesh::find_path always
// lead through (whoever walks them opens the door).
struct NavGate {
    glm::vec3 min{0.0f}, max{0.0f};
};

struct NavGeometry {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    std::vector<NavGate> gates;

    // Appends one triangle.
    void add_triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
    // Appends an axis-aligned solid box (12 outward-wound triangles).
    void add_box(const glm::vec3& min, const glm::vec3& max);
    // Marks a doorway box (world metres) as a gate.
    void add_gate(const glm::vec3& min, const glm::vec3& max) { gates.push_back({min, max}); }
    // Appends another soup and its gates.
    void append(const NavGeometry& other);
    size_t triangle_count() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
};

}  // namespace aranea::nav
