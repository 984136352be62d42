// Simple procedural meshes for the game's models, centred on the origin, in units.
#pragma once
#include "platform/render/mesh.h"

namespace aranea::render::shapes {

// Box with the given full size; each face has its own normals and 0..1 uvs.
MeshPtr box(const glm::vec3& size = glm::vec3(1.0f));
// Horizontal plane (y = 0), facing +y, split into cells (at least 1 per side).
MeshPtr plane(float width = 10, float depth = 10, int cells_x = 1, int cells_z = 1);
// Vertical quad facing -z (towards a camera with identity rotation), in the xy plane.
MeshPtr quad(float width = 1, float height = 1);
// UV sphere; segments at least 3, rings at least 2.
MeshPtr sphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Upright cylinder (axis y) with caps.
MeshPtr cylinder(float radius = 0.5f, float height = 2, int segments = 24);
// Upright capsule (axis y) of full height height (at least 2 * radius).
MeshPtr capsule(float radius = 0.5f, float height = 2, int segments = 24, int rings = 8);
// Upright cone (axis y) from a base of radius at y = 0 to the tip at y = height.
MeshPtr cone(float radius = 0.5f, float height = 1, int segments = 24);

}  // namespace aranea::render::shapes
