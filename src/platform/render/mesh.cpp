/*
 * Gives every mesh a process-wide id and keeps its vertex arrays and indices in step. Construction
 * draws the id and destruction reports it through gpu_hooks.h. Assignment, recalculate_normals and
 * append finish by raising the version, which marks the arrays as edited. append may itself call
 * recalculate_normals to fill in normals that one side lacks.
 */
#include "platform/render/mesh.h"

#include <atomic>
#include <glm/gtc/matrix_inverse.hpp>

#include "platform/render/gpu_hooks.h"

namespace aranea::render {

namespace {
// Atomic, so meshes built on different threads still get distinct ids.
std::atomic<uint64_t> next_mesh_id{1};
}

Mesh::Mesh() : id_(next_mesh_id++) {}

Mesh::~Mesh() { detail::mesh_freed(id_); }

Mesh::Mesh(const Mesh& o)
    : positions(o.positions), normals(o.normals), uvs(o.uvs), colors(o.colors), indices(o.indices),
      id_(next_mesh_id++) {}

// Keeps this mesh's own id, so only the higher version shows that the contents changed.
Mesh& Mesh::operator=(const Mesh& o) {
    positions = o.positions;
    normals = o.normals;
    uvs = o.uvs;
    colors = o.colors;
    indices = o.indices;
    mark_changed();
    return *this;
}

void Mesh::recalculate_normals() {
    normals.assign(positions.size(), glm::vec3(0.0f));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Clockwise seen from the front: this cross product points out of the front face.
        glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        // The cross product is twice the triangle's area long, so adding it unnormalised lets
        // larger triangles weigh more.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        float l = glm::length(n);
        // A vertex in no usable triangle sums to about zero; it points up instead of being divided
        // into NaN.
        n = l > 1e-12f ? n / l : glm::vec3(0, 1, 0);
    }
    mark_changed();
}

void Mesh::append(const Mesh& o, const glm::mat4& m) {
    uint32_t base = uint32_t(positions.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: with x doubled, (1, 1,
    // 0) becomes (0.5, 1, 0) before normalising.
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(m));
    // An empty destination counts as having all arrays, so it takes whatever the first part
    // brings.
    bool had_normals = !normals.empty() || positions.empty();
    bool had_uvs = !uvs.empty() || positions.empty();
    bool had_colors = !colors.empty() || positions.empty();
    // Keep per-vertex arrays either empty or full after mixing meshes that differ.
    if (!had_normals && !o.normals.empty()) { recalculate_normals(); had_normals = true; }
    if (!had_uvs && !o.uvs.empty()) { uvs.assign(positions.size(), glm::vec2(0)); had_uvs = true; }
    if (!had_colors && !o.colors.empty()) { colors.assign(positions.size(), glm::vec4(1)); had_colors = true; }
    for (size_t i = 0; i < o.positions.size(); ++i) {
        positions.push_back(glm::vec3(m * glm::vec4(o.positions[i], 1)));
        if (had_normals)
            normals.push_back(i < o.normals.size() ? glm::normalize(nm * o.normals[i]) : glm::vec3(0, 1, 0));
        if (had_uvs) uvs.push_back(i < o.uvs.size() ? o.uvs[i] : glm::vec2(0));
        if (had_colors) colors.push_back(i < o.colors.size() ? o.colors[i] : glm::vec4(1));
    }
    if (o.normals.empty() && had_normals && !o.positions.empty()) {
        // The appended part had none: compute them for the whole mesh.
        for (uint32_t idx : o.indices) indices.push_back(base + idx);
        // Needs the new indices in place first; it also raises the version, so returning early is
        // fine.
        recalculate_normals();
        return;
    }
    // Shifted by the old vertex count: after 4 positions, index 2 becomes 6.
    for (uint32_t idx : o.indices) indices.push_back(base + idx);
    mark_changed();
}

glm::vec3 Mesh::bounds_min() const {
    if (positions.empty()) return glm::vec3(0);
    glm::vec3 r = positions[0];
    for (auto& p : positions) r = glm::min(r, p);
    return r;
}

glm::vec3 Mesh::bounds_max() const {
    if (positions.empty()) return glm::vec3(0);
    glm::vec3 r = positions[0];
    for (auto& p : positions) r = glm::max(r, p);
    return r;
}

bool Mesh::valid() const {
    size_t n = positions.size();
    if (indices.size() % 3 != 0) return false;
    if (!normals.empty() && normals.size() != n) return false;
    if (!uvs.empty() && uvs.size() != n) return false;
    if (!colors.empty() && colors.size() != n) return false;
    for (uint32_t i : indices)
        if (i >= n) return false;
    return true;
}

}  // namespace aranea::render
