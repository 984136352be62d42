// One fallen leg of a dead spider: rises spinning, falls back, rests 2 s and fades out in 5 s.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/render/color.h"

namespace aranea::render { class MeshRenderer; }

namespace aranea::spiders {

struct LegTunables {
    static constexpr float rise_min = 0.5f, rise_max = 1.5f;  // m above the start
    static constexpr float rise_speed = 5;                    // m/s
    static constexpr float fall_speed = 3;                    // m/s
    static constexpr float spin_min = 30, spin_max = 100;     // degrees, tumbling target
    static constexpr float spin_rate = 200;                   // degrees/s, most turned toward it
    static constexpr float heading_max = 160;                 // degrees, heading when landed
    static constexpr float rest_time = 2;                     // s on the ground
    static constexpr float fade_time = 5;                     // s to transparent
};

class Pata_caida1 : public core::ComponentOf<Pata_caida1> {
public:
    float dartiempo = 0;
    bool swdartiempo = false;
    bool swdesaparecer = false;
    bool sw1 = true;   // rising
    bool sw2 = false;  // falling
    core::Ref<render::MeshRenderer> alpha;
    render::Color altColor = render::colors::black;
    render::Color altColoraux = render::colors::black;
    glm::vec3 posicion{0.0f};
    float i = 0;
    float y = 0;
    glm::vec3 yy{0.0f};
    float y_original = 0;

    // Starts a cycle from where the leg stands, fully visible in its material's colour.
    void iniciar();
    // The alpha of the leg's colour now (1 visible, 0 gone).
    float current_alpha() const;
    // In none of the four phases.
    bool idle() const { return !sw1 && !sw2 && !swdartiempo && !swdesaparecer; }

    void awake() override;
    void update() override;

private:
    void tumble(float dt);
    void record_start();
};

}  // namespace aranea::spiders
