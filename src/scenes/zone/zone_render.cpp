#include "scenes/zone/zone_render.h"

#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::zone::detail {

bool renderers_available() { return true; }

void add_renderer(core::Object& object, const ZoneMesh& m) {
    auto mesh = std::make_shared<render::Mesh>();
    mesh->positions = m.positions;
    mesh->normals = m.normals;
    mesh->uvs = m.uvs;
    mesh->colors = m.colors;
    mesh->indices = m.indices;
    mesh->mark_changed();
    // Vertex colours carry the tint; the material stays white so "_Color" can fade it.
    object.add<render::MeshRenderer>(mesh, std::make_shared<render::Material>(render::colors::white));
}

void add_light(core::Object& object, const ZoneLight& l) {
    auto* light = object.add<render::Light>();
    light->type = l.directional ? render::LightType::directional : render::LightType::point;
    light->color = l.color;
    light->intensity = l.intensity;
    light->range = l.range;
}

}  // namespace aranea::zone::detail
