#include "platform/render/smooth_motion.h"

#include <algorithm>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace aranea::render {

namespace {
// This drawing's shift of each smoothed object: eased world pose times the inverse of the
// simulated one. Rebuilt before every drawing; empty when nothing is smoothed.
std::unordered_map<const core::Transform*, glm::mat4> g_shift;

const glm::mat4* shift_of(const core::Transform& t) {
    if (g_shift.empty()) return nullptr;
    for (const core::Transform* p = &t; p; p = p->parent()) {
        auto it = g_shift.find(p);
        if (it != g_shift.end()) return &it->second;
    }
    return nullptr;
}
}  // namespace

void SmoothMotion::snapshot(core::World& world) {
    for (SmoothMotion* s : world.find_components<SmoothMotion>()) {
        const core::Transform& t = s->transform();
        s->prev_pos_ = s->curr_pos_;
        s->prev_rot_ = s->curr_rot_;
        s->curr_pos_ = t.position();
        s->curr_rot_ = t.rotation();
        if (s->steps_ < 2) ++s->steps_;
        if (s->steps_ < 2 || glm::distance(s->prev_pos_, s->curr_pos_) > s->snap_distance) {
            s->prev_pos_ = s->curr_pos_;
            s->prev_rot_ = s->curr_rot_;
        }
    }
}

void SmoothMotion::prepare_drawing(core::World& world, float fraction) {
    g_shift.clear();
    const float a = std::clamp(fraction, 0.0f, 1.0f);
    for (SmoothMotion* s : world.find_components<SmoothMotion>()) {
        if (s->steps_ < 2 || !s->enabled()) continue;
        const core::Transform& t = s->transform();
        // The step motion is eased; whatever moved the object since the last step (a turn of
        // the view, a teleport) shows as it is.
        const glm::vec3 live_pos = t.position();
        const glm::quat live_rot = t.rotation();
        const glm::vec3 pos = live_pos + (s->prev_pos_ - s->curr_pos_) * (1.0f - a);
        glm::quat rot = live_rot;
        if (s->rotation) rot = glm::normalize(glm::slerp(s->prev_rot_, s->curr_rot_, a) * glm::inverse(s->curr_rot_) * live_rot);
        const glm::mat4 live = glm::translate(glm::mat4(1.0f), live_pos) * glm::mat4_cast(live_rot);
        const glm::mat4 drawn = glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(rot);
        g_shift[&t] = drawn * glm::inverse(live);
    }
}

void SmoothMotion::finish_drawing() { g_shift.clear(); }

glm::mat4 SmoothMotion::drawn_matrix(const core::Transform& t) {
    const glm::mat4* s = shift_of(t);
    return s ? *s * t.local_to_world() : t.local_to_world();
}

glm::vec3 SmoothMotion::drawn_position(const core::Transform& t) {
    const glm::mat4* s = shift_of(t);
    return s ? glm::vec3(*s * glm::vec4(t.position(), 1)) : t.position();
}

glm::quat SmoothMotion::drawn_rotation(const core::Transform& t) {
    const glm::mat4* s = shift_of(t);
    return s ? glm::normalize(glm::quat_cast(glm::mat3(*s)) * t.rotation()) : t.rotation();
}

}  // namespace aranea::render
