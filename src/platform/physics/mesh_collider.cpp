/*
 * Stores a collider's triangles, either by filtering raw vertex and index arrays into a fresh
 * MeshData or by sharing one that already exists. Both paths replace mesh_ first and call
 * shape_changed() last. The shared form takes its indices unchecked.
 */
#include "platform/physics/mesh_collider.h"

#include <string>

#include "platform/core/log.h"

namespace aranea::physics {

MeshCollider::MeshCollider(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices, bool trigger) {
    set_mesh(std::move(vertices), std::move(indices));
    set_trigger(trigger);
}

MeshCollider::MeshCollider(std::shared_ptr<const MeshData> mesh, bool trigger) {
    set_mesh(std::move(mesh));
    set_trigger(trigger);
}

void MeshCollider::set_mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
    auto data = std::make_shared<MeshData>();
    data->vertices = std::move(vertices);
    if (indices.size() % 3 != 0)
        core::log_warning("MeshCollider", "index count " + std::to_string(indices.size()) +
                          " is not a multiple of 3; the last partial triangle is dropped");
    size_t bad = 0;
    data->indices.reserve(indices.size());
    // Vertices are kept whole, so the surviving indices need no renumbering. With 7 indices t
    // takes 0 and 3, since 6 + 2 is past the end, which gives two triangles and leaves index 6
    // unused.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        size_t n = data->vertices.size();
        if (a >= n || b >= n || c >= n) {
            ++bad;
            continue;
        }
        data->indices.insert(data->indices.end(), {a, b, c});
    }
    if (bad)
        core::log_warning("MeshCollider", "dropped " + std::to_string(bad) + " triangles with indices out of range");
    mesh_ = std::move(data);
    shape_changed();
}

void MeshCollider::set_mesh(std::shared_ptr<const MeshData> mesh) {
    mesh_ = std::move(mesh);
    shape_changed();
}

}  // namespace aranea::physics
