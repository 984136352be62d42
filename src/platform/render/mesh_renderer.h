// Draws a shared mesh with a material at its object's transform.
#pragma once
#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace aranea::render {

class MeshRenderer : public core::ComponentOf<MeshRenderer> {
public:
    MeshRenderer() = default;
    MeshRenderer(MeshPtr mesh, MaterialPtr material) : mesh(std::move(mesh)), material(std::move(material)) {}
    MeshPtr mesh;
    // Shared: changing it changes every renderer that holds it. Use own_material() to edit
    // just this one.
    MaterialPtr material;
    // Replaces the shared material by a private copy (once) and returns it.
    Material& own_material();
    // Drawn when the component is enabled, its object active, and visible is set.
    bool visible = true;
    // Casts a shadow from the main light where the quality draws shadows (the soldier and the
    // spiders; the zones' walls and floors only receive them).
    bool cast_shadows = false;
    // World-space bounds of the mesh (from its box), for culling and tests.
    glm::vec3 world_bounds_min() const;
    glm::vec3 world_bounds_max() const;

private:
    bool owned_ = false;
};

}  // namespace aranea::render
