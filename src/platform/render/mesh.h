// Triangle meshes shared by renderers: positions, normals, uvs, vertex colours and indices.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace aranea::render {

// Triangles are wound clockwise seen from their front side (left-handed world).
class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh& o);               // a copy is a new mesh (own GPU copy)
    Mesh& operator=(const Mesh& o);
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;   // one per position, or empty (computed on upload)
    std::vector<glm::vec2> uvs;       // one per position, or empty (zeros)
    std::vector<glm::vec4> colors;    // one per position, or empty (white)
    std::vector<uint32_t> indices;    // three per triangle

    // Call after editing the arrays so the GPU copy is refreshed.
    void mark_changed() { ++version_; }
    uint64_t version() const { return version_; }
    uint64_t id() const { return id_; }
    // Smooth normals from the triangles (area weighted); keeps the arrays' sizes consistent.
    void recalculate_normals();
    // Appends another mesh transformed by m (normals by its rotation part).
    void append(const Mesh& other, const glm::mat4& m = glm::mat4(1.0f));
    // Axis-aligned bounds of the positions; both zero for an empty mesh.
    glm::vec3 bounds_min() const;
    glm::vec3 bounds_max() const;
    int triangle_count() const { return int(indices.size() / 3); }
    // Index and array sizes agree (every index in range, per-vertex arrays empty or full).
    bool valid() const;

private:
    uint64_t id_;
    uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace aranea::render
