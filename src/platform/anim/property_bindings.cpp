#include "platform/anim/property_bindings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"

namespace aranea::anim {
namespace {

// Index of the last key at or before t, and the blend factor toward the next one.
template <class K>
std::pair<size_t, float> locate(const std::vector<K>& keys, float t) {
    // An empty list also yields index 0, so callers must rule it out before reading a key. Times
    // before the first key hold its value.
    if (keys.size() < 2 || t <= keys.front().time) return {0, 0.0f};
    if (t >= keys.back().time) return {keys.size() - 1, 0.0f};
    // Finds the first key later than t. The checks above put t strictly between the ends, so both
    // i and i + 1 exist. Keys at 0, 1 and 3 with t = 2 give i = 1 and a factor of (2 - 1) / 2 =
    // 0.5. Of two inner keys at the same time, the later one applies from that time on.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const K& k) { return v < k.time; });
    size_t i = size_t(it - keys.begin()) - 1;
    float span = keys[i + 1].time - keys[i].time;
    return {i, span > 0 ? (t - keys[i].time) / span : 0.0f};
}

template <class T>
T lerp_keys(const std::vector<Key<T>>& keys, float t) {
    auto [i, f] = locate(keys, t);
    // At a key or beyond the ends the stored value is returned exactly, and no next key is read.
    if (f <= 0 || i + 1 >= keys.size()) return keys[i].value;
    return keys[i].value + (keys[i + 1].value - keys[i].value) * f;
}

glm::quat slerp_keys(const std::vector<Key<glm::quat>>& keys, float t) {
    auto [i, f] = locate(keys, t);
    // Same limits as lerp_keys, but blending along the arc keeps the rotation at unit length,
    // which a componentwise blend would not.
    if (f <= 0 || i + 1 >= keys.size()) return keys[i].value;
    return glm::slerp(keys[i].value, keys[i + 1].value, f);
}

core::Object* resolve(core::Object& root, const std::string& path) {
    if (path.empty()) return &root;
    core::Transform* t = root.transform().find(path);
    return t ? &t->object() : nullptr;
}

}  // namespace

void PropertyBindings::bind_float4(const std::string& path, const std::string& property, Float4Setter fn) {
    f4_[{path, property}] = std::move(fn);
    ++version_;
}

void PropertyBindings::bind_bool(const std::string& path, const std::string& property, BoolSetter fn) {
    b_[{path, property}] = std::move(fn);
    ++version_;
}

const Float4Setter* PropertyBindings::float4(const std::string& path, const std::string& property) const {
    auto it = f4_.find({path, property});
    // An empty function counts as unbound, so callers can invoke a non-null result without a
    // further check. Binding an empty function therefore undoes a binding.
    return it == f4_.end() || !it->second ? nullptr : &it->second;
}

const BoolSetter* PropertyBindings::boolean(const std::string& path, const std::string& property) const {
    auto it = b_.find({path, property});
    return it == b_.end() || !it->second ? nullptr : &it->second;
}

float wrap_time(float t, float duration, WrapMode wrap) {
    // Avoids a remainder by zero, which would give NaN.
    if (duration <= 0) return 0;
    if (wrap == WrapMode::loop) {
        // fmod keeps the sign of t, so backward loops need the shift: with a duration of 2, -0.5
        // becomes 1.5 and 2.5 becomes 0.5. Exactly 2 maps to 0, the first pose.
        float w = std::fmod(t, duration);
        return w < 0 ? w + duration : w;
    }
    return std::clamp(t, 0.0f, duration);
}

void apply_clip(const Clip& clip, float t, core::Object& root, const PropertyBindings& bindings,
                ClipTargets* targets) {
    if (targets && (targets->clip != &clip || targets->root != &root || targets->objects.size() != clip.transforms.size())) {
        targets->clip = &clip;
        targets->root = &root;
        targets->objects.assign(clip.transforms.size(), {});
        targets->raw.assign(clip.transforms.size(), nullptr);
        targets->bindings = nullptr;
    }
    // Property setters are looked up by two names each: once, until the bindings change.
    if (targets && (targets->bindings != &bindings || targets->bindings_version != bindings.version() ||
                    targets->float4s.size() != clip.float4s.size() || targets->bools.size() != clip.bools.size())) {
        targets->bindings = &bindings;
        targets->bindings_version = bindings.version();
        targets->float4s.clear();
        for (const Float4Track& tr : clip.float4s) targets->float4s.push_back(bindings.float4(tr.path, tr.property));
        targets->bools.clear();
        for (const BoolTrack& tr : clip.bools) targets->bools.push_back(bindings.boolean(tr.path, tr.property));
    }
    for (size_t i = 0; i < clip.transforms.size(); ++i) {
        const TransformTrack& tr = clip.transforms[i];
        // A path walk a track a frame was most of a clip's cost; the names do not change.
        core::Object* o = targets && !targets->objects[i].expired() ? targets->raw[i] : nullptr;
        if (!o) {
            o = resolve(root, tr.path);
            if (o && targets) {
                targets->objects[i] = o->weak_self();
                targets->raw[i] = o;
            }
        }
        if (!o) continue;
        core::Transform& x = o->transform();
        switch (tr.channel) {
            case Channel::position:
                if (!tr.vec_keys.empty()) x.set_local_position(lerp_keys(tr.vec_keys, t));
                break;
            case Channel::scale:
                if (!tr.vec_keys.empty()) x.set_local_scale(lerp_keys(tr.vec_keys, t));
                break;
            case Channel::rotation:
                if (!tr.rot_keys.empty()) x.set_local_rotation(slerp_keys(tr.rot_keys, t));
                break;
        }
    }
    for (size_t i = 0; i < clip.float4s.size(); ++i) {
        const Float4Track& tr = clip.float4s[i];
        if (tr.keys.empty()) continue;
        const Float4Setter* fn = targets ? targets->float4s[i] : bindings.float4(tr.path, tr.property);
        if (fn) (*fn)(lerp_keys(tr.keys, t));
    }
    for (size_t i = 0; i < clip.bools.size(); ++i) {
        const BoolTrack& tr = clip.bools[i];
        if (tr.keys.empty()) continue;
        bool v = tr.keys[locate(tr.keys, t).first].value;
        if (const BoolSetter* fn = targets ? targets->bools[i] : bindings.boolean(tr.path, tr.property)) {
            (*fn)(v);
        } else if (tr.property == "active") {
            core::Object* o = resolve(root, tr.path);
            if (o && o != &root && o->active_self() != v) o->set_active(v);
        }
    }
}

}  // namespace aranea::anim
