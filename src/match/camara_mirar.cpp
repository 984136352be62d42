#include "match/camara_mirar.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace aranea::match {
namespace {

// A soldier faces along -z of its body (its eye is turned half round on it), kept level.
glm::vec3 facing(const core::Object& soldier) {
    glm::vec3 f = soldier.transform().rotation() * glm::vec3(0, 0, -1);
    f.y = 0;
    const float len = glm::length(f);
    return len > 1e-4f ? f / len : glm::vec3(0, 0, 1);
}

bool within(const core::Object* o, const core::Object& root) {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
        if (o == &root) return true;
    return false;
}

}  // namespace

glm::vec3 CamaraMirar::punto(const core::Object& soldier) {
    return soldier.transform().position() - facing(soldier) * MirarTunables::behind +
           glm::vec3(0, MirarTunables::above, 0);
}

glm::vec3 CamaraMirar::mira(const core::Object& soldier) {
    return soldier.transform().position() + glm::vec3(0, MirarTunables::look_height, 0);
}

glm::vec3 CamaraMirar::punto_libre(const core::Object& soldier) const {
    const glm::vec3 head = mira(soldier), want = punto(soldier);
    auto* phys = physics::PhysicsWorld::of(world());
    const glm::vec3 d = want - head;
    const float len = glm::length(d);
    if (!phys || len < 1e-4f) return want;
    float nearest = len;
    for (const auto& h : phys->raycast_all(head, d / len, len))
        if (!within(h.object, soldier)) {
            nearest = h.distance;
            break;
        }
    if (nearest >= len) return want;
    return head + d / len * std::max(0.0f, nearest - MirarTunables::wall_margin);
}

void CamaraMirar::mirar_hacia(const glm::vec3& target) {
    glm::vec3 z = target - transform().position();
    if (glm::length(z) < 1e-4f) return;
    z = glm::normalize(z);
    glm::vec3 x = glm::cross(glm::vec3(0, 1, 0), z);
    if (glm::length(x) < 1e-4f) return;  // straight down or up: keep the last turn
    x = glm::normalize(x);
    const glm::vec3 y = glm::cross(z, x);
    transform().set_rotation(glm::normalize(glm::quat_cast(glm::mat3(x, y, z))));
}

void CamaraMirar::seguir(core::Object* soldier) {
    objetivo_ = soldier;
    if (!soldier) return;
    transform().set_position(punto_libre(*soldier));
    mirar_hacia(mira(*soldier));
}

void CamaraMirar::late_update() {
    if (auto* own = object().get<render::Camera>())
        if (core::Object* v = vista_de.get())
            if (auto* eye = v->get<render::Camera>()) own->viewport = eye->viewport;
    core::Object* s = objetivo_.get();
    if (!s) return;
    // Real time: the room goes on while this device's own play is paused.
    const float dt = world().time().unscaled_delta();
    const float k = 1.0f - std::exp(-MirarTunables::follow_rate * std::max(0.0f, dt));
    const glm::vec3 p = transform().position();
    transform().set_position(p + (punto_libre(*s) - p) * k);
    mirar_hacia(mira(*s));
}

}  // namespace aranea::match
