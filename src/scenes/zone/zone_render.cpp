#include "scenes/zone/zone_render.h"

#include <cmath>
#include <map>

#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"

namespace aranea::zone::detail {

namespace {

// Which tiling picture each surface wears and how many metres one repeat covers.
struct Surface { const char* picture; float metres; };
Surface surface_of(const std::string& material) {
    static const std::map<std::string, Surface> table = {
        {"ground", {"art/textures/ground.png", 4.0f}},  {"floor", {"art/textures/floor_tiles.png", 2.0f}},
        {"stair", {"art/textures/concrete.png", 1.5f}}, {"wall", {"art/textures/brick.png", 2.5f}},
        {"roof", {"art/textures/concrete.png", 3.0f}},  {"door", {"art/textures/wood_door.png", 2.2f}},
        {"padlock", {"art/textures/metal.png", 0.5f}},
    };
    auto it = table.find(material);
    return it != table.end() ? it->second : Surface{"art/textures/concrete.png", 2.0f};
}

render::TexturePtr picture(const char* path) {
    // One copy per picture for every zone; loaded while the scene builds, never in a frame.
    static std::map<std::string, render::TexturePtr> loaded;
    auto& t = loaded[path];
    if (!t) {
        t = render::Texture::load_or_placeholder(path);
        t->wrap = render::TextureWrap::repeat;
        t->mark_changed();
    }
    return t;
}

float hash01(int a, int b) {
    uint32_t h = uint32_t(a) * 73856093u ^ uint32_t(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xffffu) / 65535.0f;
}

// Buildings and floors told apart at a glance: each 12 m cell of walls and roofs gets its own
// shade and warmth, each storey of floors its own tone; the ground varies in broad patches.
glm::vec4 varied(const std::string& material, glm::vec4 c, const glm::vec3& centre) {
    const int cx = int(std::floor(centre.x / 12.0f)), cz = int(std::floor(centre.z / 12.0f));
    if (material == "wall" || material == "roof") {
        const float h = hash01(cx, cz), w = hash01(cz + 7, cx - 3);
        const float shade = 0.82f + 0.3f * h;
        return {c.r * shade * (0.95f + 0.1f * w), c.g * shade, c.b * shade * (1.05f - 0.1f * w), c.a};
    }
    if (material == "floor" || material == "stair") {
        const int storey = int(std::floor((centre.y + 0.5f) / 3.0f));
        static const glm::vec3 tones[] = {{1.0f, 1.0f, 1.0f}, {0.92f, 0.98f, 1.1f}, {1.1f, 0.98f, 0.9f}, {0.95f, 1.08f, 0.95f}};
        const glm::vec3 t = tones[((storey % 4) + 4) % 4];
        return {c.r * t.r, c.g * t.g, c.b * t.b, c.a};
    }
    if (material == "ground") {
        const float h = hash01(int(std::floor(centre.x / 20.0f)), int(std::floor(centre.z / 20.0f)));
        return {c.r * (0.9f + 0.2f * h), c.g * (0.92f + 0.16f * h), c.b * (0.9f + 0.15f * h), c.a};
    }
    return c;
}

}  // namespace

bool renderers_available() { return true; }

void add_renderer(core::Object& object, const ZoneMesh& m) {
    auto mesh = std::make_shared<render::Mesh>();
    mesh->positions = m.positions;
    mesh->normals = m.normals;
    mesh->uvs = m.uvs;   // metres along the face: the picture tiles at a world scale
    mesh->colors = m.colors;
    mesh->indices = m.indices;
    // Faces come as quads of four corners; each quad takes the tone of where it stands.
    for (size_t q = 0; q + 3 < mesh->positions.size() && q + 3 < mesh->colors.size(); q += 4) {
        const glm::vec3 centre = (mesh->positions[q] + mesh->positions[q + 2]) * 0.5f;
        const glm::vec4 c = varied(m.material, mesh->colors[q], centre);
        for (size_t k = 0; k < 4; ++k) mesh->colors[q + k] = c;
    }
    mesh->mark_changed();
    // Vertex colours carry the tint; the material stays white so "_Color" can fade it.
    auto mat = std::make_shared<render::Material>(render::colors::white);
    const Surface s = surface_of(m.material);
    mat->texture = picture(s.picture);
    mat->texture_scale = glm::vec2(1.0f / s.metres);
    object.add<render::MeshRenderer>(mesh, mat);
}

void add_light(core::Object& object, const ZoneLight& l) {
    auto* light = object.add<render::Light>();
    light->type = l.directional ? render::LightType::directional : render::LightType::point;
    light->color = l.color;
    light->intensity = l.intensity;
    light->range = l.range;
}

}  // namespace aranea::zone::detail
