// The shooter's marks on the match screen: a mark at the crosshair when a shot hits a spider (a
// distinct one for the hit that kills), and a red arc at the screen's edge toward a biting spider.
#pragma once
#include <array>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::match {

struct HudMarkTunables {
    static constexpr float hit_time = 0.25f;   // s the hit mark stays
    static constexpr float kill_time = 0.6f;   // s the kill mark stays
    static constexpr float bite_fade = 1.0f;   // s an edge arc takes to fade out
    static constexpr float ahead_cone = 45.0f; // degrees either side of the view that count as ahead
};

class MarcasHud : public core::ComponentOf<MarcasHud> {
public:
    enum Lado { izquierda, derecha, delante, detras };
    core::Ref<core::Object> impacto, baja;   // UI marks at the crosshair (their Text or Image fades)
    std::array<core::Ref<core::Object>, 4> arcos{};  // edge arcs by Lado: left, right, top, bottom

    // A shot of this device hit a spider; kill: the hit that kills it.
    void golpe(bool kill);
    // A spider at spider bit the soldier standing at soldier looking along forward (world space).
    void mordisco_desde(glm::vec3 soldier, glm::vec3 forward, glm::vec3 spider);
    // The edge a spider at that place is drawn toward (ahead: the top edge, behind: the bottom).
    static Lado lado_de(glm::vec3 soldier, glm::vec3 forward, glm::vec3 spider);
    // Seconds left of each mark (0: hidden).
    float resto_impacto() const { return hit_; }
    float resto_baja() const { return kill_; }
    float resto_arco(Lado l) const { return bite_[l]; }

    void start() override;
    void update() override;

private:
    void show();
    float hit_ = 0, kill_ = 0;
    std::array<float, 4> bite_{};
};

}  // namespace aranea::match
