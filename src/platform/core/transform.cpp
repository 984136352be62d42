/*
 * Stores each pose relative to the parent and derives world values on demand by walking up the
 * parent chain, so nothing is cached and moving a parent needs no update pass over its
 * descendants. The world setters run the other way, converting the wanted world value into the
 * parent's space before storing it. set_parent edits both ends of a link, the child's parent_ and
 * the parent's children_, then tells the owner object its earlier active state.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.h"

namespace aranea::core {

glm::quat Transform::euler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts on a vector first. to_euler reads its matrix elements for exactly
    // this order, so the two must change together.
    return glm::normalize(qy * qx * qz);
}

glm::vec3 Transform::to_euler(const glm::quat& q) {
    // Inverse of qy * qx * qz: the matrix is Ry Rx Rz.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, and asin would then return NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // Near x = 90 or -90 degrees, y and z turn about the same axis and both atan2 calls would get
    // arguments close to 0. The other branch fixes z at 0 and gives y the whole turn.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    // Wraps into 0 up to 360, so -90 becomes 270. The second test catches a tiny negative angle
    // whose sum with 360 rounds to 360 itself.
    for (int i = 0; i < 3; ++i) {
        if (deg[i] < 0) deg[i] += 360.0f;
        if (deg[i] >= 360.0f) deg[i] -= 360.0f;
    }
    return deg;
}

glm::vec3 Transform::local_euler_angles() const { return to_euler(local_rot_); }
void Transform::set_local_euler_angles(const glm::vec3& d) { local_rot_ = euler(d); }

glm::mat4 Transform::local_matrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), local_pos_);
    m *= glm::mat4_cast(local_rot_);
    m = glm::scale(m, local_scale_);
    return m;
}

glm::mat4 Transform::local_to_world() const {
    return parent_ ? parent_->local_to_world() * local_matrix() : local_matrix();
}

glm::mat4 Transform::world_to_local() const { return glm::inverse(local_to_world()); }

glm::vec3 Transform::position() const {
    return parent_ ? glm::vec3(parent_->local_to_world() * glm::vec4(local_pos_, 1.0f)) : local_pos_;
}

glm::quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * local_rot_) : local_rot_;
}

// Multiplies axis by axis and ignores rotation, so under a turned parent with uneven scale it is
// only an approximation.
glm::vec3 Transform::lossy_scale() const {
    return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void Transform::set_position(const glm::vec3& p) {
    local_pos_ = parent_ ? glm::vec3(parent_->world_to_local() * glm::vec4(p, 1.0f)) : p;
}

void Transform::set_rotation(const glm::quat& r) {
    local_rot_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : glm::normalize(r);
}

glm::vec3 Transform::euler_angles() const { return to_euler(rotation()); }
void Transform::set_euler_angles(const glm::vec3& d) { set_rotation(euler(d)); }

glm::vec3 Transform::transform_point(const glm::vec3& p) const {
    return glm::vec3(local_to_world() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::inverse_transform_point(const glm::vec3& p) const {
    return glm::vec3(world_to_local() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::transform_direction(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::inverse_transform_direction(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::translate(const glm::vec3& d, bool world_space) {
    // Even the local form ignores scale: d counts world units along the object's own axes.
    if (world_space) set_position(position() + d);
    else set_position(position() + rotation() * d);
}

void Transform::rotate(const glm::vec3& e, bool world_space) {
    glm::quat q = euler(e);
    // A factor on the left turns about the world axes, one on the right about the object's own,
    // which needs no parent.
    if (world_space) set_rotation(q * rotation());
    else local_rot_ = glm::normalize(local_rot_ * q);
}

void Transform::look_at(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 f = target - position();
    if (glm::dot(f, f) < 1e-12f) return;
    f = glm::normalize(f);
    glm::vec3 u = up;
    // Looking along up makes the cross product vanish, so z stands in. With up = y and a target
    // straight overhead, r becomes (-1, 0, 0).
    if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = glm::vec3(0, 0, 1);
    glm::vec3 r = glm::normalize(glm::cross(u, f));
    glm::vec3 uu = glm::cross(f, r);
    glm::mat3 m(r, uu, f);
    set_rotation(glm::quat_cast(m));
}

Transform* Transform::child(int i) const {
    return (i >= 0 && i < int(children_.size())) ? children_[size_t(i)] : nullptr;
}

// Takes the first child that matches at each level and never goes back: with two children named
// "Arm", "Arm/Hand" is looked up under the first only. An empty path gives nullptr, not this
// object.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->object().name() == head) { next = c; break; }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

bool Transform::is_child_of(const Transform* ancestor) const {
    // Starts at the object itself, so it counts as its own child; set_parent relies on that to
    // refuse an object as its own parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::set_parent(Transform* parent, bool keep_world) {
    if (parent == parent_) return;
    if (parent && parent->is_child_of(this)) return;  // a cycle would detach a subtree from the world
    // World pose and active state depend on the old parent, so they are read before the link
    // changes.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossy_scale();
    bool was_active = owner_->active_in_hierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keep_world) {
        set_position(wp);
        set_rotation(wr);
        glm::vec3 ps = parent_ ? parent_->lossy_scale() : glm::vec3(1.0f);
        // World scale 6 under a parent scale of 2 stores 3. A parent scale near 0 cannot be
        // divided by, so the world value is stored as it is.
        for (int i = 0; i < 3; ++i) local_scale_[i] = std::abs(ps[i]) > 1e-9f ? ws[i] / ps[i] : ws[i];
    }
    owner_->hierarchy_active_changed(was_active);
}

}  // namespace aranea::core
