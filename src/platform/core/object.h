// Named scene objects: tag, layer, active state, transform hierarchy and components.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace aranea::core {

class World;

class Object : public std::enable_shared_from_this<Object> {
public:
    static constexpr int persistent_scene = -1;  // kept alive across scene loads
    static constexpr int template_scene = -2;    // a template: never live, only copied

    Object(World& world, std::string name, int scene);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    const std::string& name() const { return name_; }
    void set_name(std::string n);
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool compare_tag(const std::string& t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void set_layer(int l) { layer_ = (l >= 0 && l < 32) ? l : 0; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const;
    // Activating runs awake/on_enable of components that become active; deactivating runs
    // on_disable and stops their timed sequences.
    void set_active(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Object* parent() const;
    World& world() const { return *world_; }
    int scene() const { return scene_; }
    // In an activated scene (or kept across loads) and not a template.
    bool is_live() const;
    bool is_destroy_pending() const { return destroy_pending_; }
    // Keeps this object (a root) alive across scene loads.
    void keep_across_loads();

    template <class T, class... Args>
    T* add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* get() const {
        // Behaviours ask for the same few types every frame; a cast per component per call was
        // a tenth of a match frame. The cache empties whenever the component list changes.
        const std::type_info* key = &typeid(T);
        for (auto& [k, hit] : get_cache_)
            if (k == key) return static_cast<T*>(hit);
        T* found = nullptr;
        for (auto& c : components_)
            if (auto* t = cast_to<T>(c.get()); t && !c->destroyed_) { found = t; break; }
        get_cache_.emplace_back(key, static_cast<void*>(found));
        return found;
    }
    // Forgets cached lookups (a component was added or destroyed).
    void components_changed() { get_cache_.clear(); }
    // This object's live components of type T, in attach order, as a view (no copy): it shows
    // the components of the moment it was taken; ones added while it is walked are left out.
    template <class T>
    class ComponentsOf {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = T*;
            using difference_type = std::ptrdiff_t;
            using pointer = T* const*;
            using reference = T*;
            iterator() = default;
            iterator(const Object* o, size_t i, size_t end) : o_(o), i_(i), end_(end) { settle(); }
            T* operator*() const { return hit_; }
            iterator& operator++() { ++i_; settle(); return *this; }
            iterator operator++(int) { iterator was = *this; ++*this; return was; }
            bool operator==(const iterator& o) const { return i_ == o.i_; }
            bool operator!=(const iterator& o) const { return i_ != o.i_; }
        private:
            // One cast per component: the walk of a whole interface tree costs what it reads.
            void settle() {
                end_ = std::min(end_, o_->components_.size());
                hit_ = nullptr;
                for (; i_ < end_; ++i_)
                    if ((hit_ = Object::live_as<T>(o_->components_[i_].get()))) return;
                i_ = end_;
            }
            const Object* o_ = nullptr;
            size_t i_ = 0, end_ = 0;
            T* hit_ = nullptr;
        };
        using const_iterator = iterator;
        explicit ComponentsOf(const Object& o) : o_(&o), size_(o.components_.size()) {}
        iterator begin() const { return {o_, 0, size_}; }
        iterator end() const { return {o_, std::min(size_, o_->components_.size()), size_}; }
        bool empty() const { return begin() == end(); }
        size_t size() const { return size_t(std::distance(begin(), end())); }
        T* front() const { return *begin(); }
        T* operator[](size_t i) const { return *std::next(begin(), std::ptrdiff_t(i)); }
        std::vector<T*> to_vector() const { return std::vector<T*>(begin(), end()); }

    private:
        const Object* o_;
        size_t size_;
    };
    template <class T>
    ComponentsOf<T> get_all() const {
        return ComponentsOf<T>(*this);
    }
    // Depth first, this object first; inactive descendants only when asked.
    template <class T>
    T* get_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy()) return nullptr;
        if (T* t = get<T>()) return t;
        for (Transform* ch : transform_.children())
            if (T* t = ch->object().template get_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_all_in_children(bool include_inactive = false) const {
        std::vector<T*> out;
        collect<T>(out, include_inactive);
        return out;
    }
    template <class T>
    T* get_in_parent() const {
        for (const Object* o = this; o; o = o->parent())
            if (T* t = o->get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    std::weak_ptr<Object> weak_self() { return weak_from_this(); }
    uint64_t id() const { return id_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class ComponentRegistry;
    template <class T>
    void collect(std::vector<T*>& out, bool include_inactive) const {
        if (!include_inactive && !active_in_hierarchy()) return;
        for (T* t : get_all<T>()) out.push_back(t);
        for (Transform* ch : transform_.children()) ch->object().template collect<T>(out, include_inactive);
    }
    template <class T>
    static T* live_as(Component* c) {
        return c->destroyed_ ? nullptr : cast_to<T>(c);
    }
    // dynamic_cast, remembered per concrete type: where a T sits inside an object is fixed by
    // the object's type, and a failed cast to an interface (a cross cast) walks the whole
    // class tree each time, a tenth of a match frame in the interface's walks.
    template <class T>
    static T* cast_to(Component* c) {
        struct Memo {
            const std::type_info* type;
            std::ptrdiff_t from_top;  // where c sits in its whole object
            std::ptrdiff_t to_t;      // where the T sits, when there is one
            bool hit;
        };
        static thread_local std::vector<Memo> memo;
        const std::type_info* type = &typeid(*c);
        char* top = static_cast<char*>(dynamic_cast<void*>(c));
        const std::ptrdiff_t from_top = reinterpret_cast<char*>(c) - top;
        for (const Memo& m : memo)
            if (m.type == type && m.from_top == from_top) return m.hit ? reinterpret_cast<T*>(top + m.to_t) : nullptr;
        T* t = dynamic_cast<T*>(c);
        memo.push_back({type, from_top, t ? reinterpret_cast<char*>(t) - top : 0, t != nullptr});
        return t;
    }
    void attach(std::shared_ptr<Component> c);
    void hierarchy_active_changed(bool was_active);
    void become_active();    // awake + enable the components of this subtree
    void become_inactive(bool root = true);  // disable + stop sequences of this subtree

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    int scene_;
    bool active_self_ = true;
    bool destroy_pending_ = false;
    uint64_t id_ = 0;
    Transform transform_;
    std::vector<std::shared_ptr<Component>> components_;
    mutable std::vector<std::pair<const std::type_info*, void*>> get_cache_;
};

}  // namespace aranea::core
