#include "match/hud_marks.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace aranea::match {
namespace {

// Fades a mark's drawing (text or image) to alpha, hiding it at 0.
void fade(const core::Ref<core::Object>& o, float alpha) {
    if (!o) return;
    o->set_active(alpha > 0);
    if (auto* t = o->get<ui::Text>()) t->color.a = alpha;
    if (auto* i = o->get<ui::Image>()) i->color.a = alpha;
}

}  // namespace

void MarcasHud::start() { show(); }

void MarcasHud::golpe(bool kill) {
    if (kill) {
        kill_ = HudMarkTunables::kill_time;
        hit_ = 0;
    } else {
        hit_ = HudMarkTunables::hit_time;
    }
    show();
}

MarcasHud::Lado MarcasHud::lado_de(glm::vec3 soldier, glm::vec3 forward, glm::vec3 spider) {
    const glm::vec2 f = glm::vec2(forward.x, forward.z);
    const glm::vec2 d = glm::vec2(spider.x - soldier.x, spider.z - soldier.z);
    if (glm::length(f) < 1e-5f || glm::length(d) < 1e-5f) return delante;
    // Angle from the view to the spider on the ground plane, positive toward the soldier's
    // right (forward x up).
    const float cross = f.x * d.y - f.y * d.x;
    const float angle = glm::degrees(std::atan2(cross, glm::dot(f, d)));
    if (std::abs(angle) <= HudMarkTunables::ahead_cone) return delante;
    if (std::abs(angle) >= 180.0f - HudMarkTunables::ahead_cone) return detras;
    return angle > 0 ? derecha : izquierda;
}

void MarcasHud::mordisco_desde(glm::vec3 soldier, glm::vec3 forward, glm::vec3 spider) {
    bite_[lado_de(soldier, forward, spider)] = HudMarkTunables::bite_fade;
    show();
}

void MarcasHud::update() {
    const float dt = world().time().delta();
    hit_ = std::max(0.0f, hit_ - dt);
    kill_ = std::max(0.0f, kill_ - dt);
    for (float& b : bite_) b = std::max(0.0f, b - dt);
    show();
}

void MarcasHud::show() {
    fade(impacto, hit_ > 0 ? 1.0f : 0.0f);
    fade(baja, std::min(1.0f, kill_ / (0.5f * HudMarkTunables::kill_time)));
    for (int k = 0; k < 4; ++k) fade(arcos[size_t(k)], 0.85f * bite_[size_t(k)] / HudMarkTunables::bite_fade);
}

}  // namespace aranea::match
