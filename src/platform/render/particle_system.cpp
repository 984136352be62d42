#include "platform/render/particle_system.h"

#include "platform/render/render_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace aranea::render {

float ParticleSystem::rand01() {
    // A private generator: particle looks must not consume the game's random sequence.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return float(rng_ & 0xffffff) / float(0xffffff);
}

void ParticleSystem::awake() {
    rng_ ^= uint32_t(object().id() * 2654435761u);
    if (play_on_awake) play();
}

void ParticleSystem::play() {
    playing_ = true;
    cycle_time_ = 0;
    emit_debt_ = 0;
}

void ParticleSystem::stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

float ParticleSystem::share() const {
    if (essential) return 1.0f;
    if (RenderSettings::quality() == GraphicsQuality::high) return share_on_high;
    return RenderSettings::particle_share();
}

void ParticleSystem::emit(int n) {
    // A weak device draws fewer of the particles that only decorate.
    const float k = share();
    if (k < 1.0f) n = int(std::lround(float(n) * k));
    spawn(n);
}

void ParticleSystem::spawn(int n) {
    const float k = share();
    const int cap = k <= 1.0f ? max_particles : int(float(max_particles) * k);
    const core::Transform& t = transform();
    glm::vec3 origin = world_space ? t.position() : glm::vec3(0);
    glm::quat rot = world_space ? t.rotation() : glm::quat(1, 0, 0, 0);
    for (int i = 0; i < n && int(particles_.size()) < cap; ++i) {
        Particle p;
        glm::vec3 offset(0), dir(0, 1, 0);
        switch (shape) {
        case EmitShape::point: {
            float z = rand01() * 2 - 1, a = rand01() * 6.2831853f, r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {r * std::cos(a), z, r * std::sin(a)};
            break;
        }
        case EmitShape::sphere: {
            float z = rand01() * 2 - 1, a = rand01() * 6.2831853f, r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {r * std::cos(a), z, r * std::sin(a)};
            offset = dir * shape_size.x * std::cbrt(rand01());
            break;
        }
        case EmitShape::box:
            offset = (glm::vec3(rand01(), rand01(), rand01()) - 0.5f) * shape_size;
            dir = {0, 0, 1};
            break;
        case EmitShape::cone: {
            float half = glm::radians(std::clamp(shape_size.x, 0.0f, 180.0f));
            float c = std::cos(half * rand01()), s = std::sqrt(std::max(0.0f, 1 - c * c));
            float a = rand01() * 6.2831853f;
            dir = {s * std::cos(a), s * std::sin(a), c};   // around +z, the emitter's forward
            break;
        }
        }
        p.position = origin + rot * offset;
        float speed = speed_min + (speed_max - speed_min) * rand01();
        p.velocity = rot * dir * speed;
        p.lifetime = std::max(0.001f, lifetime_min + (lifetime_max - lifetime_min) * rand01());
        p.size = 1;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        particles_[w++] = p;
    }
    particles_.resize(w);
    if (!playing_) return;
    cycle_time_ += dt;
    if (rate > 0) {
        // Steady effects follow the quality: thin on low, denser rain on high.
        emit_debt_ += rate * share() * dt;
        int n = int(emit_debt_);
        emit_debt_ -= float(n);
        spawn(n);
    }
    if (cycle_time_ >= duration) {
        if (looping) cycle_time_ = std::fmod(cycle_time_, std::max(1e-3f, duration));
        else playing_ = false;
    }
}

void ParticleSystem::update() { simulate(world().time().delta()); }

Color ParticleSystem::color_of(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return color_start + (color_end - color_start) * t;
}

float ParticleSystem::size_of(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return size_start + (size_end - size_start) * t;
}

}  // namespace aranea::render
