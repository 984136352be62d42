// Engine systems (physics, navigation, rendering, audio, ...) that the world drives each frame.
#pragma once

namespace aranea::core {

class World;
class Object;

class System {
public:
    virtual ~System() = default;
    // Before the frame's hooks: deliver network events, HTTP completions, input.
    virtual void begin_frame(World&) {}
    // After the components' fixed_update of one physics step: simulate it, deliver contacts.
    virtual void fixed_step(World&) {}
    // After the components' update (and timed sequences) of the frame.
    virtual void frame(World&) {}
    // After late_update: draw.
    virtual void render(World&) {}
    // An object is about to be freed (its components already had on_destroy).
    virtual void object_destroyed(Object&) {}
    // A newly loaded scene was activated.
    virtual void scene_activated(World&) {}
};

}  // namespace aranea::core
