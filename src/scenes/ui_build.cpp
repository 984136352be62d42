/*
 * Creates UI objects with a RectTransform and places them, either at a fixed size or stretched
 * over the parent. The loading dots use the same helpers: each dot is made, placed and given a
 * scale track in one looping clip, which then goes to an animator on the panel. anchored and
 * stretch fetch the RectTransform from the object, so it must have one already.
 */
#include "scenes/ui_build.h"

#include "platform/anim/state_animator.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace aranea::scenes {

core::Object* ui_object(core::World& w, const std::string& name, core::Object* parent) {
    core::Object* o = w.create(name, parent);
    o->add<ui::RectTransform>();
    return o;
}

void anchored(core::Object* o, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
    o->get<ui::RectTransform>()->set_anchored(anchor, offset, size);
}

void stretch(core::Object* o, float left, float bottom, float right, float top) {
    o->get<ui::RectTransform>()->set_stretch(left, bottom, right, top);
}

}  // namespace aranea::scenes

namespace aranea::scenes {

void add_loading_dots(core::World& w, core::Object* panel) {
    const float period = 0.9f;
    anim::Clip clip;
    clip.name = "bolitas";
    clip.length = period;
    clip.wrap = anim::WrapMode::loop;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "dot" + std::to_string(i);
        core::Object* dot = ui_object(w, name, panel);
        anchored(dot, {0.5f, 0.5f}, {float(i - 1) * 40.0f, 0}, {18, 18});
        auto* img = dot->add<ui::Image>(nullptr, ui::Color{0.85f, 0.12f, 0.1f, 1});
        // Half of the 18-unit size, which rounds the square into a circle.
        img->corner_radius = 9;
        // Each dot swells in its own third of the period, so the three pulse in turn.
        const float t0 = period * float(i) / 3.0f;
        std::vector<anim::Key<glm::vec3>> keys;
        // Resting keys pad the track to the full period: dot1 gets keys at 0, 0.3, 0.45, 0.6 and
        // 0.9. dot0 skips this one, as two keys would share time 0.
        if (t0 > 0) keys.push_back({0.0f, glm::vec3(0.6f)});
        keys.push_back({t0, glm::vec3(0.6f)});
        keys.push_back({t0 + period / 6.0f, glm::vec3(1.25f)});
        keys.push_back({t0 + period / 3.0f, glm::vec3(0.6f)});
        if (t0 + period / 3.0f < period) keys.push_back({period, glm::vec3(0.6f)});
        clip.scale(name, keys);
    }
    auto* animator = panel->add<anim::StateAnimator>();
    animator->add_state(anim::AnimState{"bolitas", clip, 1.0f, ""});
    animator->set_enabled(false);  // the loader enables it while a scene loads
}

}  // namespace aranea::scenes
