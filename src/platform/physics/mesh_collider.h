// A static triangle-mesh collider (zone geometry); the triangle data may be shared. Meshes
// are surfaces, not volumes: as a trigger one reports only what touches its triangles (use
// boxes for volumes), and on a dynamic body one stays static (only kinematic bodies move it).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/collider.h"

namespace aranea::physics {

// Triangles in the object's local space: three indices a triangle.
struct MeshData {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
};

class MeshCollider : public core::ComponentOf<MeshCollider, Collider> {
public:
    MeshCollider() = default;
    MeshCollider(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices, bool trigger = false);
    explicit MeshCollider(std::shared_ptr<const MeshData> mesh, bool trigger = false);

    ShapeKind kind() const override { return ShapeKind::mesh; }
    // Takes the triangles; indices out of range or a count not a multiple of 3 are logged
    // and the bad triangles dropped.
    void set_mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);
    // Shares triangles with other colliders (the acceleration tree is built once).
    void set_mesh(std::shared_ptr<const MeshData> mesh);
    const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }
    size_t triangle_count() const { return mesh_ ? mesh_->indices.size() / 3 : 0; }

private:
    std::shared_ptr<const MeshData> mesh_;
};

}  // namespace aranea::physics
