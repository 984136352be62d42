/*
 * Runs one named state at a time and moves to its follow-on state when its clip ends. Entering a
 * state resets the time and applies its first pose at once; update() then advances it by the
 * world's time step. The current state is held by name and looked up on each use, so replacing its
 * definition takes effect without leaving it.
 */
#include "platform/anim/state_animator.h"

#include "platform/core/world.h"

namespace aranea::anim {

const AnimState* StateAnimator::find(const std::string& name) const {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

void StateAnimator::add_state(AnimState state) {
    for (auto& s : states_)
        if (s.name == state.name) { s = std::move(state); return; }
    states_.push_back(std::move(state));
}

bool StateAnimator::has_state(const std::string& name) const { return find(name) != nullptr; }

bool StateAnimator::play(const std::string& name) {
    const AnimState* s = find(name);
    if (!s) return false;
    current_ = name;
    time_ = 0;
    finished_ = false;
    apply_clip(s->clip, 0.0f, object(), bindings);
    return true;
}

float StateAnimator::normalized_time() const {
    const AnimState* s = find(current_);
    if (!s) return 0;
    float d = s->clip.duration();
    return d > 0 ? time_ / d : 0.0f;
}

void StateAnimator::advance(float dt) {
    const AnimState* s = find(current_);
    // A finished state is no longer applied, so other code may move the object without being
    // overwritten.
    if (!s || finished_) return;
    const float d = s->clip.duration();
    time_ += dt * s->speed;
    if (s->clip.wrap != WrapMode::loop && time_ >= d) {
        // The end pose is applied even when another state follows, because the next clip may not
        // cover the same tracks.
        apply_clip(s->clip, d, object(), bindings);
        if (!s->next.empty() && find(s->next)) {
            // Carries the overrun into the next state. With length 1, speed 2, time 0.9 and dt
            // 0.1, the time reaches 1.1; the extra 0.1 clip seconds are 0.05 game seconds. It must
            // be read before play() resets the time. A clip without length carries nothing, so a
            // ring of such states cannot recurse forever.
            float over = d > 0 ? time_ - d : 0.0f;
            play(s->next);
            if (over > 0) advance(over / std::max(s->speed, 1e-6f));
        } else {
            // Pins the time to the end so that normalized_time() holds at 1 for a clip with
            // length.
            time_ = d;
            finished_ = true;
        }
        return;
    }
    apply_clip(s->clip, wrap_time(time_, d, s->clip.wrap), object(), bindings);
}

void StateAnimator::on_enable() {
    // Without a default state, enabling resets nothing and the current state resumes where it
    // stopped.
    if (!default_state.empty()) play(default_state);
}

void StateAnimator::update() { advance(world().time().delta()); }

}  // namespace aranea::anim
