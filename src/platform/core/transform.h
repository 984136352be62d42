// Position, rotation and scale of an object, local to its parent, and the hierarchy.
// World axes: y up, z forward, x right; Euler angles in degrees, applied z, then x, then y.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

namespace aranea::core {

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Object& object() const { return *owner_; }

    glm::vec3 local_position() const { return local_pos_; }
    glm::quat local_rotation() const { return local_rot_; }
    glm::vec3 local_scale() const { return local_scale_; }
    void set_local_position(const glm::vec3& p) { local_pos_ = p; }
    void set_local_rotation(const glm::quat& r) { local_rot_ = glm::normalize(r); }
    void set_local_scale(const glm::vec3& s) { local_scale_ = s; }
    glm::vec3 local_euler_angles() const;
    void set_local_euler_angles(const glm::vec3& degrees);

    // World pose.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossy_scale() const;
    void set_position(const glm::vec3& p);
    void set_rotation(const glm::quat& r);
    glm::vec3 euler_angles() const;
    void set_euler_angles(const glm::vec3& degrees);

    glm::mat4 local_matrix() const;
    glm::mat4 local_to_world() const;
    glm::mat4 world_to_local() const;
    glm::vec3 transform_point(const glm::vec3& p) const;
    glm::vec3 inverse_transform_point(const glm::vec3& p) const;
    glm::vec3 transform_direction(const glm::vec3& d) const;   // rotation only
    glm::vec3 inverse_transform_direction(const glm::vec3& d) const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    void translate(const glm::vec3& d, bool world_space = false);
    void rotate(const glm::vec3& euler_degrees, bool world_space = false);
    void look_at(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

    Transform* parent() const { return parent_; }
    // Re-parents (nullptr: to the root). keep_world keeps the world pose, else the local one.
    void set_parent(Transform* parent, bool keep_world = true);
    const std::vector<Transform*>& children() const { return children_; }
    int child_count() const { return int(children_.size()); }
    Transform* child(int i) const;
    // A descendant by path of names ("Arm/Hand"), inactive ones included; nullptr if none.
    Transform* find(std::string_view path) const;
    bool is_child_of(const Transform* ancestor) const;
    Transform* root();

    static glm::quat euler(const glm::vec3& degrees);
    static glm::vec3 to_euler(const glm::quat& q);

private:
    friend class Object;
    friend class World;
    Object* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 local_pos_{0.0f};
    glm::quat local_rot_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 local_scale_{1.0f};
};

}  // namespace aranea::core
