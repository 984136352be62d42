// Building blocks of the procedural models: primitives placed, scaled and tinted into one mesh.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/render/color.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace aranea::core { class Object; class World; }
namespace aranea::render { class MeshRenderer; }

namespace aranea::models::kit {

// A mesh under construction: each added part is tinted through vertex colours.
class MeshKit {
public:
    MeshKit();
    // Appends part transformed by m, every vertex coloured c.
    MeshKit& add(const render::MeshPtr& part, const glm::mat4& m, render::Color c);
    render::MeshPtr mesh() const { return mesh_; }
private:
    render::MeshPtr mesh_;
};

// Translation, then Euler rotation (degrees, z x y), then scale.
glm::mat4 trs(glm::vec3 t, glm::vec3 euler_deg = glm::vec3(0), glm::vec3 s = glm::vec3(1));
// A matrix that takes an upright unit-height cylinder (centred on the origin) onto the segment a-b.
glm::mat4 segment(glm::vec3 a, glm::vec3 b, float radius_scale = 1);
// A lit material of colour c.
render::MaterialPtr lit(render::Color c);
// An unlit material of colour c.
render::MaterialPtr flat(render::Color c);
// A glowing additive material of colour c.
render::MaterialPtr glow(render::Color c);

// A child object named name under parent at local position, with a renderer of mesh and mat.
core::Object* part(core::World& world, core::Object* parent, const std::string& name, glm::vec3 local,
                   const render::MeshPtr& mesh, const render::MaterialPtr& mat,
                   render::MeshRenderer** renderer = nullptr);

}  // namespace aranea::models::kit
