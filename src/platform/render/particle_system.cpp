#include "platform/render/particle_system.h"

#include "platform/render/render_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace aranea::render {

namespace {
// A frame is dropped from the owed ones only when the frames after it outlast every particle
// by this much, so the rounding of summed frame times never drops a particle still alive.
constexpr float kOwedMargin = 1.01f;   // of lifetime_max
constexpr float kOwedSlack = 1e-3f;    // s
}  // namespace

float ParticleSystem::rand01() const {
    // A private generator: particle looks must not consume the game's random sequence.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return float(rng_ & 0xffffff) / float(0xffffff);
}

void ParticleSystem::awake() {
    // Mixing in the object id gives emitters different sequences, while the same id repeats its
    // own.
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
    if (!clear) return;
    particles_.clear();
    drop_owed();
}

float ParticleSystem::share() const {
    if (essential) return 1.0f;
    if (RenderSettings::quality() == GraphicsQuality::high) return share_on_high;
    return RenderSettings::particle_share();
}

int ParticleSystem::cap() const {
    const float k = share();
    return k <= 1.0f ? max_particles : int(float(max_particles) * k);
}

void ParticleSystem::emit(int n) {
    // A weak device draws fewer of the particles that only decorate.
    const float k = share();
    if (k < 1.0f) n = int(std::lround(float(n) * k));
    catch_up();   // the burst joins particles that are up to date
    spawn(n);
}

void ParticleSystem::spawn(int n) {
    const core::Transform& t = transform();
    spawn_at(n, cap(), world_space ? t.position() : glm::vec3(0), world_space ? t.rotation() : glm::quat(1, 0, 0, 0));
}

void ParticleSystem::spawn_at(int n, int cap, const glm::vec3& origin, const glm::quat& rot) const {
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

void ParticleSystem::advance(float dt) const {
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
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    Step s{dt, 0, 0, glm::vec3(0), glm::quat(1, 0, 0, 0)};
    if (playing_) {
        cycle_time_ += dt;
        if (rate > 0) {
            // Steady effects follow the quality: thin on low, denser rain on high.
            emit_debt_ += rate * share() * dt;
            s.spawns = int(emit_debt_);
            emit_debt_ -= float(s.spawns);
        }
        if (cycle_time_ >= duration) {
            if (looping) cycle_time_ = std::fmod(cycle_time_, std::max(1e-3f, duration));
            else playing_ = false;
        }
    }
    if (s.spawns > 0) {
        const core::Transform& t = transform();
        s.cap = cap();
        if (world_space) {
            s.origin = t.position();
            s.rot = t.rotation();
        }
    } else if (owed_count_ == 0 && particles_.empty()) {
        return;   // nothing lives and nothing starts: nothing is owed
    }
    owe(s);
}

void ParticleSystem::owe(const Step& s) {
    if (owed_count_ == owed_.size()) {
        // Full: unroll the ring into a larger one, oldest first.
        std::vector<Step> grown;
        grown.reserve(std::max<size_t>(16, owed_.size() * 2));
        for (size_t i = 0; i < owed_count_; ++i) grown.push_back(owed_[(owed_head_ + i) % owed_.size()]);
        grown.resize(grown.capacity());
        owed_ = std::move(grown);
        owed_head_ = 0;
    }
    owed_[(owed_head_ + owed_count_) % owed_.size()] = s;
    ++owed_count_;
    owed_window_ += s.dt;
    owed_spawns_ += s.spawns;
    // Frames whose particles have all died by now are of no use to the catch-up.
    const float keep = std::max(0.001f, lifetime_max) * kOwedMargin + kOwedSlack;
    while (owed_count_ > 1 && owed_window_ - owed_[owed_head_].dt > keep) {
        const Step& old = owed_[owed_head_];
        owed_window_ -= old.dt;
        owed_spawns_ -= old.spawns;
        owed_head_ = (owed_head_ + 1) % owed_.size();
        --owed_count_;
        owed_lost_ = true;
    }
    if (owed_lost_ && owed_spawns_ == 0) {
        // Long quiet: everything has died and nothing kept emits.
        particles_.clear();
        drop_owed();
    }
}

void ParticleSystem::drop_owed() const {
    owed_head_ = owed_count_ = 0;
    owed_window_ = 0;
    owed_spawns_ = 0;
    owed_lost_ = false;
}

void ParticleSystem::catch_up() const {
    if (owed_count_ == 0) return;
    if (owed_lost_) particles_.clear();
    for (size_t i = 0; i < owed_count_; ++i) {
        const Step& s = owed_[(owed_head_ + i) % owed_.size()];
        advance(s.dt);
        if (s.spawns > 0) spawn_at(s.spawns, s.cap, s.origin, s.rot);
    }
    drop_owed();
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
