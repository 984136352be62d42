#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/event_log.h"
#include "platform/core/log.h"

namespace aranea::core {

World::World(uint64_t seed)
    : random_(seed), presentation_random_(seed ^ 0x9e3779b97f4a7c15ull), scenes_(*this) {}

World::~World() {
    active_.clear();
    graveyard_.clear();
    for (auto& s : scheduled_)
        if (s.handle) s.handle.destroy();
    scheduled_.clear();
    // Every component hears on_destroy, so singletons clear their static instance.
    auto all = objects_;
    for (auto& o : all)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            auto c = o->components_[i];
            if (c->destroyed_) continue;
            c->destroyed_ = true;
            o->components_changed();
            relist(*c);
            if (c->awoken_) c->on_destroy();
        }
    for (auto& [t, s] : systems_)
        for (auto& o : all) s->object_destroyed(*o);
    for (auto& o : all) {
        o->components_changed();
        o->components_.clear();
        o->transform_.children_.clear();
        o->transform_.parent_ = nullptr;
    }
    registries_.clear();
    enabled_.clear();
    names_.clear();
    objects_.clear();
    systems_.clear();
}

Object* World::create(std::string name, Object* parent) {
    int scene = parent ? parent->scene_ : scenes_.creation_scene();
    auto o = std::make_shared<Object>(*this, std::move(name), scene);
    o->id_ = next_object_id_++;
    objects_.push_back(o);
    names_.add(o.get());
    if (parent) {
        // Linked directly, not through set_parent: the new object keeps its zero local position
        // and so appears at the parent's origin.
        o->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&o->transform_);
    }
    return o.get();
}

Object* World::create_template(std::string name) {
    // The template scene keeps the object out of the lookup lists, since relist does not count it
    // as present. instantiate() makes the copies that live.
    auto o = std::make_shared<Object>(*this, std::move(name), Object::template_scene);
    o->id_ = next_object_id_++;
    objects_.push_back(o);
    names_.add(o.get());
    return o.get();
}

Object* World::instantiate(const Object& source, Object* parent) {
    return instantiate(source, source.transform().position(), source.transform().rotation(), parent);
}

// Copies a tree in two passes, first the objects with their poses and then the components, so that
// the whole hierarchy stands before the first component is attached. suspend_awake_ stays raised
// meanwhile and the root is activated once at the end.
Object* World::instantiate(const Object& source, const glm::vec3& position, const glm::quat& rotation,
                           Object* parent) {
    bool was = suspend_awake_;
    suspend_awake_ = true;
    struct Pair { const Object* from; Object* to; };
    std::vector<Pair> made;
    std::function<Object*(const Object&, Object*)> copy = [&](const Object& from, Object* to_parent) {
        Object* o = create(from.name(), to_parent);
        if (!to_parent && source.scene_ == Object::template_scene) o->scene_ = scenes_.creation_scene();
        o->tag_ = from.tag_;
        o->layer_ = from.layer_;
        o->active_self_ = from.active_self_;
        o->transform_.local_pos_ = from.transform_.local_pos_;
        o->transform_.local_rot_ = from.transform_.local_rot_;
        o->transform_.local_scale_ = from.transform_.local_scale_;
        made.push_back({&from, o});
        for (Transform* ch : from.transform_.children()) copy(ch->object(), o);
        return o;
    };
    Object* root = copy(source, parent);
    // Only the root is renamed: "Crate" becomes "Crate(Clone)", while its children keep their
    // names and can still be found by path.
    root->set_name(source.name() + "(Clone)");
    if (!parent && source.scene_ == Object::template_scene) root->scene_ = scenes_.creation_scene();
    // The position and rotation are world values even under a parent. The scale was copied as a
    // local one, so the parent's scale multiplies it.
    root->transform_.set_position(position);
    root->transform_.set_rotation(rotation);
    for (auto& p : made)
        for (auto& c : p.from->components_)
            if (!c->destroyed_) p.to->attach(c->clone());
    suspend_awake_ = was;
    // When awakening was already suspended on entry, the copy is not activated here.
    if (!was && root->is_live() && root->active_in_hierarchy()) root->become_active();
    return root;
}

void World::destroy(Object* object, float delay) {
    if (!object) return;
    // The delay runs on the game clock, so it stands still at game speed 0. A delay of 0 or less
    // marks the object right away.
    if (delay > 0) {
        delayed_destroy_.push_back({time_.time() + delay, object});
        return;
    }
    mark_destroy(object);
}

void World::mark_destroy(Object* o) {
    // Stops at an object already marked, so none is queued twice. Parents enter the queue before
    // their children, and their on_destroy therefore runs first.
    if (o->destroy_pending_) return;
    o->destroy_pending_ = true;
    // With destroy_pending_ set, this takes the components off the lookup lists now, though the
    // object lives on until the flush.
    relist_object(*o);
    destroy_queue_.push_back(o);
    for (Transform* c : o->transform_.children()) mark_destroy(&c->object());
}

void World::destroy(Component* component) {
    if (!component || component->destroyed_) return;
    component->destroyed_ = true;
    component->object_->components_changed();
    relist(*component);
    // Sequences and timed calls are stopped even for a component that never woke; the hooks below
    // run only for one that did.
    cancel_all_of(component, true, true);
    if (component->awoken_) {
        component->deliver_disable();
        component->on_destroy();
    }
    // Freed at the end of the frame so a caller still inside it stays valid.
    destroy_queue_.push_back(nullptr);
}

// Releases no memory itself: it runs the last hooks of the components and tells the systems.
// flush_destroyed drops the components and the object afterwards.
void World::free_object(Object* o) {
    o->components_changed();
    // The size is read again on each pass, so a component attached by an on_destroy is torn down
    // too. The copied pointer keeps the current one alive during its hooks.
    for (size_t i = 0; i < o->components_.size(); ++i) {
        auto c = o->components_[i];
        if (c->destroyed_) continue;
        c->destroyed_ = true;
        o->components_changed();
        relist(*c);
        cancel_all_of(c.get(), true, true);
        c->deliver_disable();
        if (c->awoken_) c->on_destroy();
    }
    for (auto& [t, s] : systems_) s->object_destroyed(*o);
}

void World::flush_destroyed() {
    if (destroy_queue_.empty()) return;
    while (!destroy_queue_.empty()) {
        auto queue = std::move(destroy_queue_);
        destroy_queue_.clear();
        // Children given to an object after it was marked go with it, not left under a freed parent.
        for (Object* o : queue)
            if (o)
                for (Transform* c : o->transform_.children()) mark_destroy(&c->object());
        for (Object* o : queue)
            if (o) free_object(o);
        // One pass per parent: freeing thousands of rows under one list stays linear.
        std::vector<Transform*> parents;
        for (Object* o : queue) {
            if (!o) continue;
            if (Transform* p = o->transform_.parent_) {
                if (!p->object().destroy_pending_) parents.push_back(p);
                o->transform_.parent_ = nullptr;
            }
        }
        std::sort(parents.begin(), parents.end());
        parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
        for (Transform* p : parents)
            std::erase_if(p->children_, [](Transform* c) { return c->object().destroy_pending_; });
        compact_registries();  // before the components go
        for (Object* o : queue)
            if (o) {
                o->components_changed();
                if (walking_)
                    for (auto& c : o->components_) graveyard_.push_back(c);
                o->components_.clear();
                o->transform_.children_.clear();
            }
    }
    // Every index that points at a dying object lets go of it before the object is freed.
    std::vector<std::string> names;
    for (auto& o : objects_)
        if (o->destroy_pending_) names.push_back(o->name_);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    names_.drop_destroyed(names);
    std::erase_if(delayed_destroy_, [](auto& d) { return d.second->destroy_pending_; });
    // Now free them; weak references read empty from here on. A frame's walk in progress
    // (a scene switched from inside a behaviour) still holds raw pointers to components.
    std::erase_if(objects_, [](const std::shared_ptr<Object>& o) { return o->destroy_pending_; });
    for (auto& o : objects_)
        std::erase_if(o->components_, [this](const std::shared_ptr<Component>& c) {
            if (c->destroyed_ && walking_) graveyard_.push_back(c);
            return c->destroyed_;
        });
}

void World::unload_scene(int scene_id) {
    // Only roots are tested and marking works downwards. A child from this scene that hangs under
    // a parent of another scene therefore stays, and a foreign child under one of these roots
    // goes.
    for (auto& o : objects_)
        if (o->scene_ == scene_id && !o->transform_.parent_) mark_destroy(o.get());
    flush_destroyed();
}

void World::activate_scene(int scene_id) {
    // Roots are collected first, because waking them may create objects and grow objects_.
    std::vector<Object*> roots;
    for (auto& o : objects_)
        if (o->scene_ == scene_id) {
            relist_object(*o);  // live from now on: found by lookups before any of it wakes
            if (!o->transform_.parent_) roots.push_back(o.get());
        }
    // Waking one root may destroy a later one, hence the test. Marking alone frees nothing, so the
    // pointer can still be read.
    for (Object* r : roots)
        if (!r->destroy_pending_) r->become_active();
    for (auto& [t, s] : systems_) s->scene_activated(*this);
}

Object* World::find(const std::string& name) const {
    for (Object* o : names_.named(name))
        if (o->is_live() && !o->destroy_pending_ && o->active_in_hierarchy()) return o;
    return nullptr;
}

// Tags have no index, so this walks the objects in creation order; find() by name goes through
// names_ instead.
Object* World::find_with_tag(const std::string& tag) const {
    for (auto& o : objects_)
        if (o->tag_ == tag && o->is_live() && !o->destroy_pending_ && o->active_in_hierarchy()) return o.get();
    return nullptr;
}

std::vector<Object*> World::find_all_with_tag(const std::string& tag) const {
    std::vector<Object*> out;
    for (auto& o : objects_)
        if (o->tag_ == tag && o->is_live() && !o->destroy_pending_ && o->active_in_hierarchy()) out.push_back(o.get());
    return out;
}

bool World::is_listed(const Component* c) { return c->listed_; }
bool World::is_listed_enabled(const Component* c) { return c->listed_enabled_; }
bool World::is_enabled_listed(const Component* c) { return c->active_listed_; }

const std::vector<ComponentRegistry::Entry>& World::listed_of(const std::type_info& type,
                                                              ComponentRegistry::Match match,
                                                              bool enabled_only) const {
    for (auto& l : registries_)
        if (l.type == &type) return enabled_only ? l.enabled->members(is_listed_enabled) : l.all->members(is_listed);
    // First lookup of this type: one walk, then the lists follow every change.
    TypeLists l{&type, std::make_unique<ComponentRegistry>(match), std::make_unique<ComponentRegistry>(match)};
    // relist has already set the flags on components of all types, so the walk needs only the type
    // match to fill both lists.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->listed_)
                if (void* t = l.all->match(c.get())) {
                    l.all->add(c.get(), t);
                    if (c->listed_enabled_) l.enabled->add(c.get(), t);
                }
    // The lists themselves sit on the heap, so growing registries_ for another type moves only the
    // pointers to them.
    registries_.push_back(std::move(l));
    auto& made = registries_.back();
    return enabled_only ? made.enabled->members(is_listed_enabled) : made.all->members(is_listed);
}

// Works out the flags afresh and touches the lists only where one differs from before, so calling
// it again without a change does nothing. A disabled component on an active object is listed but
// not listed_enabled; switching the object off clears both.
void World::relist(Component& c) {
    Object& o = *c.object_;
    bool present = !c.destroyed_ && !o.destroy_pending_ && o.scene_ != Object::template_scene;
    bool listed = present && o.is_live() && o.active_in_hierarchy();
    bool listed_enabled = listed && c.enabled_;
    if (listed != c.listed_ || listed_enabled != c.listed_enabled_) {
        bool all_changed = listed != c.listed_, enabled_changed = listed_enabled != c.listed_enabled_;
        c.listed_ = listed;
        c.listed_enabled_ = listed_enabled;
        for (auto& l : registries_)
            if (void* typed = l.all->match(&c)) {
                if (all_changed) listed ? l.all->add(&c, typed) : l.all->remove();
                if (enabled_changed) listed_enabled ? l.enabled->add(&c, typed) : l.enabled->remove();
            }
    }
    // Follows the delivered on_enable rather than the enabled flag, so a component stays on the
    // per-frame list until its on_disable has been delivered or it is destroyed.
    bool active = present && c.enable_delivered_;
    if (active != c.active_listed_) {
        c.active_listed_ = active;
        if (active) enabled_.add(&c, &c);
        else enabled_.remove();
    }
}

void World::relist_object(Object& o) {
    for (auto& c : o.components_) relist(*c);
}

void World::relist_tree(Object& o) {
    relist_object(o);
    for (Transform* ch : o.transform_.children()) relist_tree(ch->object());
}

// The remove() calls in relist do not say which component left, so members() sorts out the stale
// entries by testing the flags. That reads the components, which must therefore still exist.
void World::compact_registries() {
    for (auto& l : registries_) {
        l.all->members(is_listed);
        l.enabled->members(is_listed_enabled);
    }
    enabled_.members(is_enabled_listed);
}

void World::collect_active() {
    const auto& members = enabled_.members(is_enabled_listed);
    // Components with none of the walked hooks would only be stepped over, every walk. The
    // list is made again only when the members changed.
    if (walk_list_changes_ != enabled_.changes()) {
        walk_list_.clear();
        for (const auto& e : members)
            if (e.component->walked()) walk_list_.push_back(e.component);
        walk_list_changes_ = enabled_.changes();
    }
    active_.assign(walk_list_.begin(), walk_list_.end());
}

std::vector<std::shared_ptr<Component>> World::gather_active() const {
    const auto& members = enabled_.members(is_enabled_listed);
    std::vector<std::shared_ptr<Component>> out;
    out.reserve(members.size());
    // The shared pointers keep a component alive while the list is in use, even if a hook destroys
    // it.
    for (const auto& e : members) out.push_back(e.component->shared_from_this());
    return out;
}

template <class F>
void World::for_each_active_component(F&& f) {
    // The list is gathered once a frame; a component switched off since then is skipped by its
    // flag, which on_enable/on_disable keep exact (active object, enabled, woken, live).
    for (size_t i = 0; i < active_.size(); ++i) {
        Component& c = *active_[i];
        if (!c.enable_delivered_ || c.destroyed_ || c.object_->destroy_pending_) continue;
        f(c);
    }
}

void World::run_starts() {
    for_each_active_component([](Component& c) {
        if (!c.started_) {
            c.started_ = true;
            c.start();
        }
    });
}

void World::tick(float real_dt) {
    if (real_dt < 0) real_dt = 0;
    time_.in_frame_ = true;
    time_.unscaled_delta_ = real_dt;
    time_.real_time_ += real_dt;
    float dt = std::min(real_dt, Tunables::max_frame_time) * time_.scale_;
    time_.delta_ = dt;
    time_.time_ += dt;

    for (auto& [t, s] : systems_) s->begin_frame(*this);
    scenes_.advance();
    collect_active();
    walking_ = true;
    run_starts();

    time_.accumulator_ += dt;
    int steps = 0;
    while (time_.accumulator_ + 1e-9 >= time_.fixed_delta_ && steps < Tunables::max_steps_per_frame) {
        time_.in_fixed_ = true;
        for_each_active_component([](Component& c) {
            if (c.started_) c.fixed_update();
        });
        for (auto& [t, s] : systems_) s->fixed_step(*this);
        time_.in_fixed_ = false;
        time_.accumulator_ -= time_.fixed_delta_;
        ++steps;
    }
    if (steps == Tunables::max_steps_per_frame) time_.accumulator_ = 0;

    for_each_active_component([](Component& c) {
        if (!c.started_) { c.started_ = true; c.start(); }
        c.update();
    });
    for (auto& h : frame_hooks_) h();
    run_sequences();
    run_calls();
    for_each_active_component([](Component& c) {
        if (c.started_) c.late_update();
    });
    for (auto& [t, s] : systems_) s->frame(*this);
    for (auto& [t, s] : systems_) s->render(*this);
    active_.clear();
    walking_ = false;
    graveyard_.clear();  // weak references to components freed during the frame empty here
    flush_destroyed();
    ++time_.frame_;
    time_.in_frame_ = false;
}

uint64_t World::schedule(Component* owner, Sequence s) {
    // Takes the coroutine frame over from the Sequence, whose destructor would otherwise destroy
    // it on return. An empty sequence gives id 0.
    Sequence::Handle h = s.release();
    if (!h) return 0;
    h.promise().world = this;
    Scheduled entry0;
    entry0.id = next_id_++;
    entry0.owner = owner;
    entry0.handle = h;
    scheduled_.push_back(std::move(entry0));
    // This reference, like the iterators in the run passes, is held while a sequence runs and
    // perhaps schedules others, so scheduled_ must be a container whose elements stay in place as
    // it grows.
    Scheduled& entry = scheduled_.back();
    uint64_t id = entry.id;
    // Runs the sequence up to its first wait right away, inside the caller.
    resume(entry);
    // A sequence that finished without waiting gives up its frame here, but the entry is only
    // flagged: erasing it could pull it from under a run pass that is calling this.
    if (entry.handle && entry.handle.done()) {
        entry.handle.destroy();
        entry.handle = {};
        entry.stopped = true;
    }
    return id;
}

// at is a point on the game clock, not a delay. Even a time already past waits for run_calls.
uint64_t World::schedule_call(Component* owner, double at, std::function<void()> fn) {
    Scheduled s;
    s.id = next_id_++;
    s.owner = owner;
    s.at = at;
    s.call = std::move(fn);
    scheduled_.push_back(std::move(s));
    return scheduled_.back().id;
}

void World::cancel(uint64_t id) {
    // Flagging rather than erasing lets a sequence or a call cancel itself, or others, while a run
    // pass is walking the list.
    for (auto& s : scheduled_)
        if (s.id == id) s.stopped = true;
}

void World::cancel_all_of(Component* owner, bool sequences, bool calls) {
    for (auto& s : scheduled_)
        if (s.owner == owner && ((s.handle && sequences) || (s.call && calls))) s.stopped = true;
}

bool World::has_calls(const Component* owner) const {
    for (auto& s : scheduled_)
        if (s.owner == owner && s.call && !s.stopped) return true;
    return false;
}

bool World::ready(const Scheduled& s) const {
    const Wait& w = s.handle.promise().wait;
    switch (w.kind) {
        case Wait::Kind::none: return true;
        // Strictly greater: a wait whose until is the current frame number cannot end before the
        // next tick.
        case Wait::Kind::frame: return double(time_.frame_) > w.until;
        case Wait::Kind::game_until: return time_.time_ + 1e-9 >= w.until;
        case Wait::Kind::real_until: return time_.real_time_ + 1e-9 >= w.until;
        case Wait::Kind::condition: return !w.condition || w.condition();
    }
    return true;
}

void World::resume(Scheduled& s) {
    s.running = true;
    // Cleared before resuming, because the next co_await inside the coroutine stores its new wait
    // during resume(); clearing afterwards would wipe it.
    s.handle.promise().wait = Wait{};
    s.handle.resume();
    s.running = false;
}

void World::run_sequences() {
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        Scheduled& s = *it;
        if (s.handle && !s.stopped && !s.running && ready(s)) {
            resume(s);
            // Flagged here and removed by the test below in the same pass. The running flag keeps
            // a nested pass from destroying a frame that is still executing.
            if (s.handle.done()) s.stopped = true;
        }
        if (s.stopped && !s.running) {
            if (s.handle) s.handle.destroy();
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
}

void World::run_calls() {
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        Scheduled& s = *it;
        if (s.call && !s.stopped && time_.time_ + 1e-9 >= s.at) {
            // The function is moved out and the entry marked before the call. Inside fn,
            // has_calls() no longer counts this entry, and fn can schedule itself anew.
            auto fn = std::move(s.call);
            s.call = nullptr;
            s.stopped = true;
            fn();
        }
        // Stopped sequences are left for run_sequences, which destroys their coroutine frame
        // before erasing the entry.
        if (!s.handle && s.stopped) it = scheduled_.erase(it);
        else ++it;
    }
    // Comes after the calls and only marks, so the objects are released at the end of this tick.
    // The index stays put after an erase, because the next entry has moved into that place.
    for (size_t i = 0; i < delayed_destroy_.size();) {
        if (time_.time_ + 1e-9 >= delayed_destroy_[i].first) {
            Object* o = delayed_destroy_[i].second;
            delayed_destroy_.erase(delayed_destroy_.begin() + long(i));
            mark_destroy(o);
        } else {
            ++i;
        }
    }
}

void World::set_application_paused(bool paused) {
    paused_ = paused;
    // Its own list: this may run inside a frame whose list must stay as it is.
    for (auto& c : gather_active())
        if (c->enable_delivered_ && !c->destroyed_) c->on_application_pause(paused);
}

void World::set_application_focus(bool focused) {
    // Gathers its own list, as active_ is empty between frames. The flags are tested again because
    // one handler may disable or destroy a component further on.
    for (auto& c : gather_active())
        if (c->enable_delivered_ && !c->destroyed_) c->on_application_focus(focused);
}

}  // namespace aranea::core
