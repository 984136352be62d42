/*
 * Merges tinted primitives into one mesh and supplies the matrices, materials and child objects
 * that go with it.
 */
#include "models/mesh_kit.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::models::kit {

MeshKit::MeshKit() : mesh_(std::make_shared<render::Mesh>()) {}

MeshKit& MeshKit::add(const render::MeshPtr& part, const glm::mat4& m, render::Color c) {
    // Works on a copy, so a primitive can be added again in another colour.
    render::Mesh tinted(*part);
    tinted.colors.assign(tinted.positions.size(), c);
    // Normals that the part already brings are kept.
    if (tinted.normals.empty()) tinted.recalculate_normals();
    mesh_->append(tinted, m);
    return *this;
}

glm::mat4 trs(glm::vec3 t, glm::vec3 e, glm::vec3 s) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), t);
    m *= glm::mat4_cast(core::Transform::euler(e));
    return glm::scale(m, s);
}

glm::mat4 segment(glm::vec3 a, glm::vec3 b, float rs) {
    glm::vec3 d = b - a;
    float len = glm::length(d);
    // Points this close give no direction, and dividing by len could produce NaN; a tiny speck at
    // a is returned instead.
    if (len < 1e-6f) return trs(a, glm::vec3(0), glm::vec3(0.001f));
    glm::vec3 dir = d / len;
    glm::quat q = glm::rotation(glm::vec3(0, 1, 0), dir);
    // Centred on the midpoint because the cylinder is centred on its origin. From z 0.2 to 0.6 the
    // centre is 0.4 and the y scale 0.4; rs scales the thickness only.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), (a + b) * 0.5f);
    m *= glm::mat4_cast(q);
    return glm::scale(m, glm::vec3(rs, len, rs));
}

render::MaterialPtr lit(render::Color c) { return std::make_shared<render::Material>(c, true); }

render::MaterialPtr flat(render::Color c) { return std::make_shared<render::Material>(c, false); }

render::MaterialPtr glow(render::Color c) {
    auto m = std::make_shared<render::Material>(c, false);
    m->blend = render::BlendMode::additive;
    m->emission = c;
    return m;
}

core::Object* part(core::World& world, core::Object* parent, const std::string& name, glm::vec3 local,
                   const render::MeshPtr& mesh, const render::MaterialPtr& mat, render::MeshRenderer** renderer) {
    core::Object* o = world.create(name, parent);
    o->transform().set_local_position(local);
    auto* r = o->add<render::MeshRenderer>(mesh, mat);
    // renderer is optional, for callers that need the component as well as the object.
    if (renderer) *renderer = r;
    return o;
}

}  // namespace aranea::models::kit
