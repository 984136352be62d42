// Clip player: a component that plays named clips on its object, one at a time.
#pragma once
#include <string>
#include <vector>

#include "platform/anim/clip.h"
#include "platform/anim/property_bindings.h"
#include "platform/core/component.h"

namespace aranea::anim {

class ClipPlayer : public core::ComponentOf<ClipPlayer> {
public:
    std::string default_clip;         // played when the player first starts, if set
    PropertyBindings bindings;        // setters for property tracks (copied to clones)

    // Adds clip (replacing one of the same name) with playback speed 1 and the clip's wrap.
    void add_clip(Clip clip);
    bool has_clip(const std::string& name) const;
    std::vector<std::string> clip_names() const;

    // Stops every other clip and plays name from its start; a clip already playing goes on
    // where it is. False when there is no such clip.
    bool play(const std::string& name);
    // Stops name (rewinding it to 0); its pose stays as last applied.
    void stop(const std::string& name);
    void stop();
    bool is_playing(const std::string& name) const;
    bool is_playing() const;

    // Playback speed factor (1 = real time at game speed); negative plays backwards.
    void set_speed(const std::string& name, float speed);
    float speed(const std::string& name) const;
    // Time over length: 0 at the start, 1 at the end; loops keep counting.
    float normalized_time(const std::string& name) const;
    void set_normalized_time(const std::string& name, float t);
    float time(const std::string& name) const;  // s
    float length(const std::string& name) const;  // s; 0 for an unknown clip
    void set_wrap(const std::string& name, WrapMode wrap);
    WrapMode wrap(const std::string& name) const;

    // Applies the playing clip's pose now, without advancing time.
    void sample();
    // Advances the playing clip by one frame's game time and applies it (normally per frame).
    void advance(float dt);

    void start() override;
    void update() override;

private:
    struct State {
        Clip clip;
        float time = 0;
        float speed = 1;
        WrapMode wrap = WrapMode::once;
        bool playing = false;
        ClipTargets targets;
    };
    State* find(const std::string& name);
    const State* find(const std::string& name) const;
    std::vector<State> states_;
};

}  // namespace aranea::anim
