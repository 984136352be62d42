// The watch view's camera: behind and above a teammate's soldier copy, closing on that spot
// smoothly as the copy moves by its stream, looking at his head, going under or over his line
// of sight as he looks up or down, and pulled in front of a wall that would hide him.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::match {

struct MirarTunables {
    static constexpr float behind = 3.2f;       // units behind the watched soldier
    static constexpr float above = 2.2f;        // units over his feet
    static constexpr float look_height = 1.3f;  // units over his feet the view aims at
    static constexpr float follow_rate = 5.0f;  // 1/s, how fast the camera closes on its spot
    static constexpr float wall_margin = 0.3f;  // units kept in front of a wall in between
    static constexpr float pitch_share = 0.5f;  // of his pitch the camera swings about his head
    static constexpr float aim_ahead = 1.0f;    // units along his look the aim moves off his head (he stays in sight)
};

class CamaraMirar : public core::ComponentOf<CamaraMirar> {
public:
    core::Ref<core::Object> vista_de;  // the camera whose fitted viewport this one keeps

    // Cuts to the soldier at once (nullptr: follows nobody); later frames follow it smoothly.
    void seguir(core::Object* soldier);
    core::Object* objetivo() const { return objetivo_.get(); }
    // The spot the camera closes on and the point it looks at, for a soldier where it stands
    // looking `pitch` degrees up; without a pitch, the one he looks at now.
    static glm::vec3 punto(const core::Object& soldier, float pitch);
    static glm::vec3 mira(const core::Object& soldier, float pitch);
    static glm::vec3 punto(const core::Object& soldier) { return punto(soldier, cabeceo_de(soldier)); }
    static glm::vec3 mira(const core::Object& soldier) { return mira(soldier, cabeceo_de(soldier)); }
    // Degrees the soldier looks up (0 for an object that is no soldier).
    static float cabeceo_de(const core::Object& soldier);

    void late_update() override;

private:
    // punto(), moved in front of anything solid between it and the watched head.
    glm::vec3 punto_libre(const core::Object& soldier) const;
    void mirar_hacia(const glm::vec3& target);
    core::Ref<core::Object> objetivo_;
    float cabeceo_ = 0;  // the pitch the camera follows, closing on his
};

}  // namespace aranea::match
