#include "platform/anim/clip_player.h"

#include "platform/core/world.h"

namespace aranea::anim {

// The pointer leads into states_, so adding a new clip may invalidate it.
ClipPlayer::State* ClipPlayer::find(const std::string& name) {
    for (auto& s : states_)
        if (s.clip.name == name) return &s;
    return nullptr;
}

const ClipPlayer::State* ClipPlayer::find(const std::string& name) const {
    for (auto& s : states_)
        if (s.clip.name == name) return &s;
    return nullptr;
}

void ClipPlayer::add_clip(Clip clip) {
    if (State* s = find(clip.name)) {
        s->wrap = clip.wrap;
        s->clip = std::move(clip);
        s->targets = {};
        return;
    }
    State s;
    s.wrap = clip.wrap;
    s.clip = std::move(clip);
    states_.push_back(std::move(s));
}

bool ClipPlayer::has_clip(const std::string& name) const { return find(name) != nullptr; }

std::vector<std::string> ClipPlayer::clip_names() const {
    std::vector<std::string> out;
    for (auto& s : states_) out.push_back(s.clip.name);
    return out;
}

bool ClipPlayer::play(const std::string& name) {
    State* target = find(name);
    if (!target) return false;
    for (auto& s : states_)
        if (&s != target && s.playing) { s.playing = false; s.time = 0; }
    if (!target->playing) {
        target->playing = true;
        // Backward playback begins at the end, otherwise the first step would already finish it.
        // This overwrites any time set while the clip was stopped.
        target->time = target->speed < 0 ? target->clip.duration() : 0.0f;
    }
    return true;
}

void ClipPlayer::stop(const std::string& name) {
    if (State* s = find(name)) { s->playing = false; s->time = 0; }
}

void ClipPlayer::stop() {
    for (auto& s : states_) { s.playing = false; s.time = 0; }
}

bool ClipPlayer::is_playing(const std::string& name) const {
    const State* s = find(name);
    return s && s->playing;
}

bool ClipPlayer::is_playing() const {
    for (auto& s : states_)
        if (s.playing) return true;
    return false;
}

void ClipPlayer::set_speed(const std::string& name, float speed) {
    if (State* s = find(name)) s->speed = speed;
}

float ClipPlayer::speed(const std::string& name) const {
    const State* s = find(name);
    return s ? s->speed : 0.0f;
}

float ClipPlayer::normalized_time(const std::string& name) const {
    const State* s = find(name);
    if (!s) return 0;
    float d = s->clip.duration();
    // The running time is not wrapped here, so a loop of 2 s at time 3 reads 1.5. A clip without
    // length reads 0 instead of dividing by zero.
    return d > 0 ? s->time / d : 0.0f;
}

void ClipPlayer::set_normalized_time(const std::string& name, float t) {
    // Stores the time without applying a pose; a playing clip shows it at the next sample() or
    // advance().
    if (State* s = find(name)) s->time = t * s->clip.duration();
}

float ClipPlayer::time(const std::string& name) const {
    const State* s = find(name);
    return s ? s->time : 0.0f;
}

float ClipPlayer::length(const std::string& name) const {
    const State* s = find(name);
    return s ? s->clip.duration() : 0.0f;
}

void ClipPlayer::set_wrap(const std::string& name, WrapMode wrap) {
    if (State* s = find(name)) s->wrap = wrap;
}

WrapMode ClipPlayer::wrap(const std::string& name) const {
    const State* s = find(name);
    return s ? s->wrap : WrapMode::once;
}

void ClipPlayer::sample() {
    for (auto& s : states_)
        if (s.playing) apply_clip(s.clip, wrap_time(s.time, s.clip.duration(), s.wrap), object(), bindings, &s.targets);
}

void ClipPlayer::advance(float dt) {
    for (auto& s : states_) {
        if (!s.playing) continue;
        const float d = s.clip.duration();
        s.time += dt * s.speed;
        bool ended = s.speed >= 0 ? s.time >= d : s.time <= 0;
        if (s.wrap == WrapMode::once && ended) {
            // The last pose stays; the clip stops and rewinds.
            apply_clip(s.clip, s.speed >= 0 ? d : 0.0f, object(), bindings, &s.targets);
            s.playing = false;
            s.time = 0;
            continue;
        }
        if (s.wrap == WrapMode::clamp) s.time = std::clamp(s.time, 0.0f, d);
        apply_clip(s.clip, wrap_time(s.time, d, s.wrap), object(), bindings, &s.targets);
    }
}

void ClipPlayer::start() {
    // A clip started by code before this point is kept; the default does not interrupt it.
    if (!default_clip.empty() && !is_playing()) play(default_clip);
}

void ClipPlayer::update() { advance(world().time().delta()); }

}  // namespace aranea::anim
