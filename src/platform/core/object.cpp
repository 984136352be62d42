/*
 * Ties an object's components to its place in the hierarchy and to the world's lists. Each change
 * of active state goes through hierarchy_active_changed, which relists the subtree and then wakes
 * or disables it from the top down. Component callbacks run only on a live object and not while
 * the world suspends awakes.
 */
#include "platform/core/object.h"

#include "platform/core/world.h"

namespace aranea::core {

Object::Object(World& world, std::string name, int scene)
    : world_(&world), name_(std::move(name)), scene_(scene), transform_(*this) {}

Object::~Object() = default;

void Object::set_name(std::string n) {
    if (n == name_) return;
    // The index needs both names: the old one to find the entry, the new one to file it again.
    std::string old = std::exchange(name_, std::move(n));
    world_->names_.rename(this, old);
}

Object* Object::parent() const {
    return transform_.parent() ? &transform_.parent()->object() : nullptr;
}

bool Object::active_in_hierarchy() const {
    for (const Object* o = this; o; o = o->parent())
        if (!o->active_self_) return false;
    return true;
}

bool Object::is_live() const {
    // Objects of a scene still being built carry its id, which is not the active one yet, so they
    // stay asleep until activation. Templates have id -2 and fail the >= 0 test.
    return scene_ == persistent_scene || (scene_ >= 0 && scene_ == world_->scenes().active_scene_id());
}

void Object::keep_across_loads() {
    // Starts from the topmost ancestor, so calling this on a child keeps the whole tree.
    Object* root = &transform_.root()->object();
    std::vector<Object*> stack{root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->scene_ = persistent_scene;
        for (Transform* c : o->transform_.children()) stack.push_back(&c->object());
    }
    world_->relist_tree(*root);  // an object still being built becomes live here
}

void Object::set_active(bool on) {
    if (on == active_self_) return;
    // Must be read before active_self_ changes, as it tells whether anything was running to be
    // disabled.
    bool was = active_in_hierarchy();
    active_self_ = on;
    hierarchy_active_changed(was);
}

void Object::hierarchy_active_changed(bool was_active) {
    bool now = active_in_hierarchy();
    if (!is_live()) return;
    // Listed before any awake runs, so an awake finds the objects woken after it.
    world_->relist_tree(*this);
    if (world_->suspend_awake_) return;
    // Waking is idempotent, so an object moved (say, by an awake) out of a subtree that is
    // still being woken gets woken where it lands.
    if (now) become_active();
    else if (was_active) become_inactive();
}

void Object::attach(std::shared_ptr<Component> c) {
    c->object_ = this;
    c->order_ = world_->next_component_order_++;
    components_.push_back(c);
    // An earlier get<T>() may have cached null for this very type.
    components_changed();
    world_->relist(*c);
    if (is_live() && active_in_hierarchy() && !world_->suspend_awake_) {
        c->awoken_ = true;
        c->awake();
        if (c->enabled_ && !c->destroyed_) c->deliver_enable();
    }
}

void Object::become_active() {
    if (!active_self_ || destroy_pending_) return;
    // Indexed, with a shared_ptr copy, because an awake may add components: that can reallocate
    // the vector, and the new ones are reached by this loop too.
    for (size_t i = 0; i < components_.size(); ++i) {
        auto c = components_[i];
        if (c->destroyed_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->awake();
        }
        // Checked again for each component, since an awake may have disabled or destroyed it or
        // switched the object off.
        if (c->enabled_ && !c->destroyed_ && active_in_hierarchy()) c->deliver_enable();
    }
    // A copy, so callbacks that reparent children don't disturb the loop.
    auto kids = transform_.children();
    for (Transform* ch : kids) ch->object().become_active();
}

void Object::become_inactive(bool root) {
    // The top object's own flag is already false when set_active(false) gets here, so only
    // descendants are tested.
    if (!root && !active_self_) return;  // that subtree was inactive already
    for (size_t i = 0; i < components_.size(); ++i) {
        auto c = components_[i];
        if (c->destroyed_ || !c->awoken_) continue;
        c->deliver_disable();
        world_->cancel_all_of(c.get(), true, false);
    }
    auto kids = transform_.children();
    for (Transform* ch : kids) ch->object().become_inactive(false);
}

}  // namespace aranea::core
