// Particle effects drawn as camera-facing quads: rain, sparks, blood splash, blasts, muzzle flash.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/render/color.h"
#include "platform/render/texture.h"

namespace aranea::render {

enum class EmitShape { point, sphere, box, cone };

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0, lifetime = 1, size = 0.1f;
};

class ParticleSystem : public core::ComponentOf<ParticleSystem> {
public:
    // Settings.
    bool play_on_awake = false;
    bool looping = true;            // a rate keeps emitting while playing
    float duration = 1;             // s, one cycle; a non-looping system stops after it
    float rate = 0;                 // particles per second while playing
    int max_particles = 1000;
    // Bursts that tell the player something (a hit's blood) keep their count at any quality;
    // the rest follow RenderSettings::particle_share().
    bool essential = false;
    float share_on_high = 1;   // how many times the particles on high quality (denser rain)
    float lifetime_min = 1, lifetime_max = 1;   // s
    float speed_min = 1, speed_max = 1;         // units/s along the emit direction
    float size_start = 0.1f, size_end = 0.1f;   // units, over the life
    Color color_start = colors::white, color_end{1, 1, 1, 0};  // over the life
    glm::vec3 gravity{0.0f};        // units/s^2 (world space), e.g. (0, -9.8, 0)
    EmitShape shape = EmitShape::point;
    glm::vec3 shape_size{1.0f};     // sphere: radius in x; box: full size; cone: angle deg in x
    bool world_space = true;        // particles stay where emitted when the object moves
    bool additive = false;          // glow (sparks, muzzle flash) instead of alpha blend
    bool stretch = false;           // quads stretched along the velocity (rain streaks)
    TexturePtr texture;             // none: a soft round dot

    // Starts emitting (rate) from the start of a cycle.
    void play();
    // Stops emitting; live particles finish their lives unless clear is set.
    void stop(bool clear = false);
    bool is_playing() const { return playing_; }
    // True while playing or any particle lives.
    bool is_alive() const { return playing_ || (catch_up(), !particles_.empty()); }
    // Emits n particles now (bursts: blood, explosion).
    void emit(int n);
    // The live particles, brought up to date first (see simulate).
    int particle_count() const { return (catch_up(), int(particles_.size())); }
    const std::vector<Particle>& particles() const { return (catch_up(), particles_); }
    // Colour and size of a particle at its age.
    Color color_of(const Particle& p) const;
    float size_of(const Particle& p) const;
    // Advances by dt seconds (update() calls it with the frame time). Only the emitter's time
    // and pose are noted here; the particles move when next read or drawn, replaying no more
    // than the last lifetime_max seconds, so a system nobody looks at costs next to nothing.
    void simulate(float dt);

    void awake() override;
    void update() override;

private:
    // A frame not yet applied to the particles: its time, what it emitted and from where.
    struct Step {
        float dt;
        int spawns, cap;
        glm::vec3 origin;
        glm::quat rot;
    };
    // Lazily brought up to date by the const readers.
    mutable std::vector<Particle> particles_;
    mutable std::vector<Step> owed_;   // a ring of the frames owed, oldest at owed_head_
    mutable size_t owed_head_ = 0, owed_count_ = 0;
    mutable float owed_window_ = 0;    // s, the time of the frames kept
    mutable int owed_spawns_ = 0;      // particles the frames kept emit
    mutable bool owed_lost_ = false;   // frames were dropped: what lived before them is gone
    bool playing_ = false;
    void owe(const Step& s);
    void drop_owed() const;
    void catch_up() const;
    void advance(float dt) const;  // ages the live particles
    void spawn(int n);  // n particles now, up to the cap at this quality
    void spawn_at(int n, int cap, const glm::vec3& origin, const glm::quat& rot) const;
    int cap() const;      // of live particles, at the current quality
    float share() const;  // of the authored particles, at the current quality
    float cycle_time_ = 0, emit_debt_ = 0;
    mutable uint32_t rng_ = 0x9e3779b9u;
    float rand01() const;
};

}  // namespace aranea::render
