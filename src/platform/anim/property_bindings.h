// Where a clip's property tracks land: setter callbacks by (object path, property name), so a
// renderer can bind "_Color" without animation knowing about materials.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "platform/anim/clip.h"

namespace aranea::core { class Object; }

namespace aranea::anim {

using Float4Setter = std::function<void(const glm::vec4&)>;
using BoolSetter = std::function<void(bool)>;

class PropertyBindings {
public:
    // Replaces any earlier setter for the same path and property.
    void bind_float4(const std::string& path, const std::string& property, Float4Setter fn);
    void bind_bool(const std::string& path, const std::string& property, BoolSetter fn);
    const Float4Setter* float4(const std::string& path, const std::string& property) const;
    const BoolSetter* boolean(const std::string& path, const std::string& property) const;
    // Counts bindings made: setters looked up earlier still hold while it stays.
    unsigned long long version() const { return version_; }

private:
    std::map<std::pair<std::string, std::string>, Float4Setter> f4_;
    std::map<std::pair<std::string, std::string>, BoolSetter> b_;
    unsigned long long version_ = 0;
};

// Applies clip at t seconds (already wrapped into 0..duration) to root and its descendants.
// Tracks whose path names no descendant, and properties nobody bound, are skipped.
// The objects a clip's transform tracks name under one root, looked up once and held weakly:
// a destroyed one reads empty and is looked up again. Owned by whoever plays the clip.
struct ClipTargets {
    const Clip* clip = nullptr;
    const core::Object* root = nullptr;
    std::vector<std::weak_ptr<core::Object>> objects;  // one a transform track
    std::vector<core::Object*> raw;                     // the same, read while the weak one lives
    // The setters of the clip's float4 and bool tracks, looked up in these bindings at this version.
    const PropertyBindings* bindings = nullptr;
    unsigned long long bindings_version = 0;
    std::vector<const Float4Setter*> float4s;
    std::vector<const BoolSetter*> bools;
};
void apply_clip(const Clip& clip, float t, core::Object& root, const PropertyBindings& bindings,
                ClipTargets* targets = nullptr);

// Maps a running time to the sampling time of a clip of the given duration and wrap mode.
float wrap_time(float t, float duration, WrapMode wrap);

}  // namespace aranea::anim
