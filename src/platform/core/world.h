// The world: every object and system of the running game, the frame loop, time and random.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/name_index.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/core/system.h"
#include "platform/core/time.h"

namespace aranea::core {

class World {
public:
    explicit World(uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Objects. A new object joins the scene being built, else the active scene.
    Object* create(std::string name, Object* parent = nullptr);
    // A template: never live, copied by instantiate. Lives until destroyed.
    Object* create_template(std::string name);
    // Deep copy of a template or object, named "<name>(Clone)", at the given world pose.
    Object* instantiate(const Object& source, const glm::vec3& position, const glm::quat& rotation,
                        Object* parent = nullptr);
    Object* instantiate(const Object& source, Object* parent = nullptr);
    // Destroyed at the end of the frame (or after delay game seconds), with its children.
    void destroy(Object* object, float delay = 0.0f);
    void destroy(Component* component);

    // Active live objects by name / tag; nullptr when none.
    Object* find(const std::string& name) const;
    Object* find_with_tag(const std::string& tag) const;
    std::vector<Object*> find_all_with_tag(const std::string& tag) const;
    // Enabled component of type T on an active live object, the first in creation order.
    template <class T>
    T* find_component() const {
        const auto& members = listed<T>(true);
        return members.empty() ? nullptr : static_cast<T*>(members.front().typed);
    }
    // Every component of type T, enabled or not, on active live objects, in creation order.
    // A view of the world's own list, valid until the end of the frame: it shows the members of
    // the moment it was taken, and components added while it is walked are left out.
    template <class T>
    ComponentView<T> find_components() const {
        return ComponentView<T>(listed<T>(false));
    }
    const std::vector<std::shared_ptr<Object>>& objects() const { return objects_; }

    // Systems, driven in the order they were added.
    template <class S, class... Args>
    S* add_system(Args&&... args) {
        auto s = std::make_unique<S>(std::forward<Args>(args)...);
        S* raw = s.get();
        systems_.push_back({std::type_index(typeid(S)), std::move(s)});
        return raw;
    }
    // Takes a system made elsewhere (a factory's choice of backend); found by its static type
    // and, through system<Base>(), by any base class.
    template <class S>
    S* adopt_system(std::unique_ptr<S> s) {
        S* raw = s.get();
        systems_.push_back({std::type_index(typeid(S)), std::move(s)});
        return raw;
    }
    template <class S>
    S* system() const {
        for (auto& [t, s] : systems_)
            if (t == std::type_index(typeid(S))) return static_cast<S*>(s.get());
        for (auto& [t, s] : systems_)
            if (auto* d = dynamic_cast<S*>(s.get())) return d;
        return nullptr;
    }

    // One frame of real_dt seconds: systems' begin, starts, physics steps, updates, timed
    // sequences and delayed calls, late updates, systems' frame and render, destruction.
    void tick(float real_dt);

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    // The simulation's generator: only draws that change the match come from it.
    Random& random() { return random_; }
    // Looks and sounds (colours, lightning, footsteps) draw here, so whether art and sound are
    // present, or how long a clip is, never moves the simulation's sequence.
    Random& presentation_random() { return presentation_random_; }
    SceneManager& scenes() { return scenes_; }

    void set_application_paused(bool paused);
    void set_application_focus(bool focused);
    void request_quit() { quit_ = true; }
    bool quit_requested() const { return quit_; }

    // Per-frame hooks of other code (the app's overlays, tests).
    void on_frame(std::function<void()> fn) { frame_hooks_.push_back(std::move(fn)); }

    // Scheduling of sequences and delayed calls (used by Component).
    uint64_t schedule(Component* owner, Sequence s);
    uint64_t schedule_call(Component* owner, double at_game_time, std::function<void()> fn);
    void cancel(uint64_t id);
    void cancel_all_of(Component* owner, bool sequences, bool calls);
    bool has_calls(const Component* owner) const;

    // Frees every object marked for destruction now (end of frame; scene switch).
    void flush_destroyed();
    // Destroys every live object of the given scene at once (a scene switch).
    void unload_scene(int scene_id);
    // Makes the objects of a built scene live (awake, enable).
    void activate_scene(int scene_id);

private:
    friend class Object;
    friend class Component;
    struct Scheduled {
        uint64_t id = 0;
        Component* owner = nullptr;
        Sequence::Handle handle;          // for sequences
        double at = 0;                    // for delayed calls
        std::function<void()> call;
        bool stopped = false;
        bool running = false;
    };
    template <class T>
    const std::vector<ComponentRegistry::Entry>& listed(bool enabled_only) const {
        return listed_of(typeid(T), [](Component* c) -> void* { return dynamic_cast<T*>(c); }, enabled_only);
    }
    const std::vector<ComponentRegistry::Entry>& listed_of(const std::type_info& type,
                                                           ComponentRegistry::Match match, bool enabled_only) const;
    // Brings c's place in the lookups and the frame's list up to date with its state.
    void relist(Component& c);
    void relist_object(Object& o);
    void relist_tree(Object& o);
    static bool is_listed(const Component* c);
    static bool is_listed_enabled(const Component* c);
    static bool is_enabled_listed(const Component* c);
    // Drops forgotten entries; before any component is freed.
    void compact_registries();
    void run_sequences();
    void run_calls();
    bool ready(const Scheduled& s) const;
    void resume(Scheduled& s);
    void mark_destroy(Object* o);
    void free_object(Object* o);
    void run_starts();
    template <class F>
    void for_each_active_component(F&& f);
    void collect_active();
    std::vector<std::shared_ptr<Component>> gather_active() const;
    // Gathered at the start of each frame, without owning: components are freed only by
    // flush_destroyed, which keeps those it frees during a walk alive in graveyard_ until the
    // frame's end (their destroyed flag makes the walk skip them).
    std::vector<Component*> active_;
    std::vector<Component*> walk_list_;  // what active_ is filled from, while the members hold
    unsigned long long walk_list_changes_ = ~0ull;
    std::vector<std::shared_ptr<Component>> graveyard_;
    bool walking_ = false;
    // Registries are made on a type's first lookup and kept up to date from then on.
    struct TypeLists {
        const std::type_info* type;
        std::unique_ptr<ComponentRegistry> all, enabled;
    };
    mutable std::vector<TypeLists> registries_;
    mutable ComponentRegistry enabled_;  // every component whose on_enable ran, for the frame's list
    NameIndex names_;
    uint64_t next_component_order_ = 1;

    std::vector<std::shared_ptr<Object>> objects_;
    std::vector<std::pair<std::type_index, std::unique_ptr<System>>> systems_;
    std::list<Scheduled> scheduled_;
    std::vector<std::pair<double, Object*>> delayed_destroy_;
    std::vector<Object*> destroy_queue_;
    std::vector<std::function<void()>> frame_hooks_;
    Time time_;
    Random random_;
    Random presentation_random_;
    SceneManager scenes_;
    uint64_t next_id_ = 1;
    uint64_t next_object_id_ = 1;
    bool quit_ = false;
    bool paused_ = false;
    bool suspend_awake_ = false;  // while a copy is assembled
};

}  // namespace aranea::core
