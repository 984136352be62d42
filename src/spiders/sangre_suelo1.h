// The blood pool left by a dead spider: spreads, waits 2 s and fades out in 5 s.
#pragma once
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/render/color.h"

namespace aranea::anim { class StateAnimator; }
namespace aranea::render { class MeshRenderer; }

namespace aranea::spiders {

struct PoolTunables {
    static constexpr float wait_time = 2;  // s before fading
    static constexpr float fade_time = 5;  // s to transparent
};

class Sangre_suelo1 : public core::ComponentOf<Sangre_suelo1> {
public:
    core::Ref<core::Object> rend;  // second part of the pool (scene)
    float dartiempo = 0;
    bool swdartiempo = false;
    bool swdesaparecer = false;
    core::Ref<render::MeshRenderer> alpha, alpha1;
    core::Ref<anim::StateAnimator> s_suelo;  // plays "sangresuelo"
    render::Color altColor = render::colors::black;
    render::Color altColoraux = render::colors::black;

    // Starts the pool: full colour, spreading state, then wait and fade.
    void iniciar();
    float current_alpha() const { return altColor.a; }

    void awake() override;
    void update() override;
};

}  // namespace aranea::spiders
