/*
 * Turns a camera's settings and transform into a pixel rectangle, view and projection matrices,
 * and screen positions. The rectangle gives the aspect, the aspect shapes the projection, and
 * world_to_screen() chains them all. Nothing is cached, so changed fields count at the next call.
 */
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace aranea::render {

Camera* Camera::main(const core::World& world) {
    for (Camera* c : world.find_components<Camera>())
        if (c->enabled() && c->object().compare_tag("MainCamera")) return c;
    return nullptr;
}

Rect Camera::pixel_rect(int sw, int sh) const {
    float w = float(target ? target->width() : sw), h = float(target ? target->height() : sh);
    // Viewport fractions outside 0..1 are cut to the surface.
    float x0 = glm::clamp(viewport.x, 0.0f, 1.0f), y0 = glm::clamp(viewport.y, 0.0f, 1.0f);
    // The far edge is cut separately: x -0.25 with width 0.5 leaves 0 to 0.25.
    float x1 = glm::clamp(viewport.x + viewport.width, 0.0f, 1.0f);
    float y1 = glm::clamp(viewport.y + viewport.height, 0.0f, 1.0f);
    return Rect{x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect(int sw, int sh) const {
    Rect r = pixel_rect(sw, sh);
    return r.height > 0 ? r.width / r.height : 1.0f;
}

glm::mat4 Camera::view_matrix() const {
    const core::Transform& t = transform();
    glm::mat4 world = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

glm::mat4 Camera::projection_matrix(float aspect) const {
    // Keeps near above zero and far beyond near, or the projection would divide by zero: near 0.1
    // with far 0.05 gives far 0.101.
    float n = std::max(1e-4f, near_clip), f = std::max(n + 1e-3f, far_clip);
    if (orthographic) {
        float h = orthographic_size, w = h * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(glm::radians(glm::clamp(field_of_view, 1.0f, 179.0f)), aspect, n, f);
}

glm::vec3 Camera::world_to_screen(const glm::vec3& p, int sw, int sh) const {
    Rect r = pixel_rect(sw, sh);
    glm::vec4 v = view_matrix() * glm::vec4(p, 1);
    glm::vec4 c = projection_matrix(aspect(sw, sh)) * v;
    // Points in the camera's own plane have w = 0 in perspective; the tiny divisor keeps the
    // result finite.
    float wdiv = std::abs(c.w) > 1e-9f ? c.w : 1e-9f;
    glm::vec2 ndc = glm::vec2(c) / wdiv;
    return {r.x + (ndc.x * 0.5f + 0.5f) * r.width, r.y + (ndc.y * 0.5f + 0.5f) * r.height, v.z};
}

}  // namespace aranea::render
