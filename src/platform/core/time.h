// Frame and physics-step time, game speed and the clocks, in seconds.
#pragma once
#include <cstdint>

namespace aranea::core {

struct Tunables {
    static constexpr float fixed_step = 0.02f;      // s, default physics step
    static constexpr float max_frame_time = 0.333f; // s, longest frame the clocks accept
    static constexpr int max_steps_per_frame = 17;  // physics steps one frame may run
};

class Time {
public:
    // Scaled duration of the current frame; inside a physics step, the step length.
    float delta() const { return in_fixed_ ? fixed_delta_ : delta_; }
    float unscaled_delta() const { return unscaled_delta_; }
    float fixed_delta() const { return fixed_delta_; }
    void set_fixed_delta(float s) { if (s > 0) fixed_delta_ = s; }
    // Game speed; 0 freezes the game clock, the physics and the game-time waits.
    float scale() const { return scale_; }
    void set_scale(float s) { scale_ = s < 0 ? 0 : s; }
    // Game clock: scaled seconds since start.
    double time() const { return time_; }
    // Unscaled seconds since start.
    double real_time() const { return real_time_; }
    uint64_t frame() const { return frame_; }
    bool in_fixed_step() const { return in_fixed_; }
    // Share (0..1) of a physics step the game clock has run past the last step; drawing
    // eases motion by it.
    float step_fraction() const { return fixed_delta_ > 0 ? float(accumulator_ / fixed_delta_) : 0.0f; }
    // Inside World::tick (false between frames).
    bool in_frame() const { return in_frame_; }

private:
    friend class World;
    float delta_ = 0, unscaled_delta_ = 0, fixed_delta_ = Tunables::fixed_step, scale_ = 1;
    double time_ = 0, real_time_ = 0, accumulator_ = 0;
    uint64_t frame_ = 0;
    bool in_fixed_ = false;
    bool in_frame_ = false;
};

}  // namespace aranea::core
