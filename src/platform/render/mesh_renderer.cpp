/*
 * Gives one renderer a private material to edit and turns its mesh's local box into world-space
 * bounds, falling back to the object's position when no mesh is set.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/object.h"

namespace aranea::render {

Material& MeshRenderer::own_material() {
    if (!owned_ || !material) {
        material = material ? material->copy() : std::make_shared<Material>();
        owned_ = true;
    }
    return *material;
}

glm::vec3 MeshRenderer::world_bounds_min() const {
    if (!mesh) return transform().position();
    glm::vec3 lo = mesh->bounds_min(), hi = mesh->bounds_max();
    glm::mat4 m = transform().local_to_world();
    glm::vec3 r(1e30f);
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 5 is binary 101, so hi.x, lo.y, hi.z. All eight are
        // needed because a rotation can make any of them the extreme one.
        glm::vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        r = glm::min(r, glm::vec3(m * glm::vec4(c, 1)));
    }
    return r;
}

glm::vec3 MeshRenderer::world_bounds_max() const {
    if (!mesh) return transform().position();
    glm::vec3 lo = mesh->bounds_min(), hi = mesh->bounds_max();
    glm::mat4 m = transform().local_to_world();
    glm::vec3 r(-1e30f);
    for (int i = 0; i < 8; ++i) {
        glm::vec3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        r = glm::max(r, glm::vec3(m * glm::vec4(c, 1)));
    }
    return r;
}

}  // namespace aranea::render
