// Animation clips: keyframe tracks on the transforms of an object's children and on named
// properties (a colour, a visibility) that other modules bind by callback.
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace aranea::anim {

// What happens at the end of a clip.
enum class WrapMode {
    once,   // the last pose is applied, then the clip stops and rewinds to 0
    loop,   // starts over; normalised time keeps counting (1.5 = half of the second pass)
    clamp,  // holds the last pose and stays playing
};

template <class T>
struct Key {
    float time = 0;  // s from the clip's start
    T value{};
};

enum class Channel { position, rotation, scale };  // local to the parent

// A track on the transform of the descendant at path ("" = the animated object itself).
// Positions and scales interpolate linearly, rotations spherically.
struct TransformTrack {
    std::string path;
    Channel channel = Channel::position;
    std::vector<Key<glm::vec3>> vec_keys;   // position or scale
    std::vector<Key<glm::quat>> rot_keys;   // rotation
};

// A four-float property ("_Color") of the object at path, interpolated linearly.
struct Float4Track {
    std::string path;
    std::string property;
    std::vector<Key<glm::vec4>> keys;
};

// A boolean property, stepped (each key holds until the next). The property "active" sets the
// object's active flag unless a callback is bound for it.
struct BoolTrack {
    std::string path;
    std::string property;
    std::vector<Key<bool>> keys;
};

struct Clip {
    std::string name;
    float length = 0;  // s; 0 means "the last key's time"
    WrapMode wrap = WrapMode::once;
    std::vector<TransformTrack> transforms;
    std::vector<Float4Track> float4s;
    std::vector<BoolTrack> bools;

    // Length in seconds: the set length, else the latest key time.
    float duration() const;

    // Track builders; keys must be in time order. Return *this for chaining.
    Clip& position(std::string path, std::vector<Key<glm::vec3>> keys);
    Clip& scale(std::string path, std::vector<Key<glm::vec3>> keys);
    Clip& rotation(std::string path, std::vector<Key<glm::quat>> keys);
    // Rotation keys as Euler degrees (z, then x, then y).
    Clip& rotation_euler(std::string path, std::vector<Key<glm::vec3>> degrees);
    Clip& float4(std::string path, std::string property, std::vector<Key<glm::vec4>> keys);
    Clip& boolean(std::string path, std::string property, std::vector<Key<bool>> keys);
};

}  // namespace aranea::anim
