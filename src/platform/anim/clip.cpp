/*
 * Builds clips track by track and works out how long they last. Each builder appends a new track,
 * so two calls for the same path and channel leave two tracks, applied in the order added.
 */
#include "platform/anim/clip.h"

#include <algorithm>

#include "platform/core/transform.h"

namespace aranea::anim {
namespace {

template <class K>
float last_time(const std::vector<K>& keys) {
    // Reads the final key instead of searching for the latest, which is why keys must be in time
    // order.
    return keys.empty() ? 0.0f : keys.back().time;
}

}  // namespace

float Clip::duration() const {
    // A set length wins even over later keys: length 1 with a key at 1.5 gives 1. Without it,
    // tracks ending at 0.5 and 1.2 give 1.2, and a clip with no keys gives 0.
    if (length > 0) return length;
    float d = 0;
    for (auto& t : transforms) d = std::max({d, last_time(t.vec_keys), last_time(t.rot_keys)});
    for (auto& t : float4s) d = std::max(d, last_time(t.keys));
    for (auto& t : bools) d = std::max(d, last_time(t.keys));
    return d;
}

Clip& Clip::position(std::string path, std::vector<Key<glm::vec3>> keys) {
    transforms.push_back({std::move(path), Channel::position, std::move(keys), {}});
    return *this;
}

Clip& Clip::scale(std::string path, std::vector<Key<glm::vec3>> keys) {
    transforms.push_back({std::move(path), Channel::scale, std::move(keys), {}});
    return *this;
}

Clip& Clip::rotation(std::string path, std::vector<Key<glm::quat>> keys) {
    transforms.push_back({std::move(path), Channel::rotation, {}, std::move(keys)});
    return *this;
}

Clip& Clip::rotation_euler(std::string path, std::vector<Key<glm::vec3>> degrees) {
    std::vector<Key<glm::quat>> keys;
    // Angles become quaternions before any blending, so playback takes the short way between
    // neighbouring keys. Keys of 0 and 270 degrees about one axis turn 90 degrees backwards; a
    // longer turn needs keys in between.
    for (auto& k : degrees) keys.push_back({k.time, core::Transform::euler(k.value)});
    return rotation(std::move(path), std::move(keys));
}

Clip& Clip::float4(std::string path, std::string property, std::vector<Key<glm::vec4>> keys) {
    float4s.push_back({std::move(path), std::move(property), std::move(keys)});
    return *this;
}

Clip& Clip::boolean(std::string path, std::string property, std::vector<Key<bool>> keys) {
    bools.push_back({std::move(path), std::move(property), std::move(keys)});
    return *this;
}

}  // namespace aranea::anim
