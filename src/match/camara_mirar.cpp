#include "match/camara_mirar.h"

#include <cmath>

#include "match/actor_links.h"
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

float CamaraMirar::cabeceo_de(const core::Object& soldier) {
    const SoldierLink* s = soldier_of(const_cast<core::Object*>(&soldier));
    return s ? s->cabeceo() : 0.0f;
}

glm::vec3 CamaraMirar::punto(const core::Object& soldier, float pitch) {
    // Level, the spot is behind and over his head; it swings about his head against his look.
    const glm::vec3 f = facing(soldier), up(0, 1, 0);
    const float a = glm::radians(pitch * MirarTunables::pitch_share);
    const glm::vec3 along = std::cos(a) * f + std::sin(a) * up, over = std::cos(a) * up - std::sin(a) * f;
    const glm::vec3 head = soldier.transform().position() + up * MirarTunables::look_height;
    return head - along * MirarTunables::behind + over * (MirarTunables::above - MirarTunables::look_height);
}

glm::vec3 CamaraMirar::mira(const core::Object& soldier, float pitch) {
    const glm::vec3 f = facing(soldier), up(0, 1, 0);
    const float a = glm::radians(pitch);
    const glm::vec3 look = std::cos(a) * f + std::sin(a) * up;
    return soldier.transform().position() + up * MirarTunables::look_height + (look - f) * MirarTunables::aim_ahead;
}

glm::vec3 CamaraMirar::punto_libre(const core::Object& soldier) const {
    const glm::vec3 head = soldier.transform().position() + glm::vec3(0, MirarTunables::look_height, 0);
    const glm::vec3 want = punto(soldier, cabeceo_);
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
    cabeceo_ = cabeceo_de(*soldier);
    transform().set_position(punto_libre(*soldier));
    mirar_hacia(mira(*soldier, cabeceo_));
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
    cabeceo_ += (cabeceo_de(*s) - cabeceo_) * k;
    const glm::vec3 p = transform().position();
    transform().set_position(p + (punto_libre(*s) - p) * k);
    mirar_hacia(mira(*s, cabeceo_));
}

}  // namespace aranea::match
