// State animator: a component that is in one named state at a time, each state a clip, with
// an optional follow-on state when a non-looping state ends. Disabling it freezes it.
#pragma once
#include <string>
#include <vector>

#include "platform/anim/clip.h"
#include "platform/anim/property_bindings.h"
#include "platform/core/component.h"

namespace aranea::anim {

struct AnimState {
    std::string name;
    Clip clip;           // its wrap decides: loop repeats, once/clamp end (then next, if any)
    float speed = 1.0f;  // playback factor
    std::string next;    // state entered when this one ends; empty: hold the last pose
};

class StateAnimator : public core::ComponentOf<StateAnimator> {
public:
    std::string default_state;   // entered from its start each time the animator is enabled
    PropertyBindings bindings;   // setters for property tracks (copied to clones)

    // Adds state (replacing one of the same name).
    void add_state(AnimState state);
    bool has_state(const std::string& name) const;
    // Enters name from its start (even when already in it). False for an unknown state.
    bool play(const std::string& name);
    // The current state's name; empty before any.
    const std::string& current_state() const { return current_; }
    bool is_in(const std::string& name) const { return current_ == name; }
    // Time in the current state over its clip's length (loops keep counting).
    float normalized_time() const;
    // The current non-looping state reached its end (and has no next state).
    bool finished() const { return finished_; }

    // Advances by dt game seconds and applies the pose (normally per frame).
    void advance(float dt);

    void on_enable() override;
    void update() override;

private:
    const AnimState* find(const std::string& name) const;
    std::vector<AnimState> states_;
    std::string current_;
    float time_ = 0;
    bool finished_ = false;
};

}  // namespace aranea::anim
