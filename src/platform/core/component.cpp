#include "platform/core/component.h"

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace aranea::core {

Component::~Component() = default;

namespace {
#if defined(__GNUC__) && !defined(__clang__)
// GCC names the function a virtual call would reach; comparing it with the base's tells an
// overridden hook from the empty one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
using Hook = void (*)(Component*);
Hook reached(const Component* c, void (Component::*hook)()) { return (Hook)(const_cast<Component*>(c)->*hook); }
#pragma GCC diagnostic pop

struct Plain final : ComponentOf<Plain> {};

bool overrides_a_walked_hook(const Component* c) {
    static const Plain plain;
    for (auto hook : {&Component::start, &Component::update, &Component::fixed_update, &Component::late_update})
        if (reached(c, hook) != reached(&plain, hook)) return true;
    return false;
}
#else
bool overrides_a_walked_hook(const Component*) { return true; }  // no way to tell: walk it
#endif
}  // namespace

bool Component::walked() const {
    if (walked_ < 0) walked_ = overrides_a_walked_hook(this) ? 1 : 0;
    return walked_ == 1;
}

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::name() const { return object_->name(); }

bool Component::is_active_and_enabled() const {
    return enabled_ && !destroyed_ && object_ && object_->is_live() && object_->active_in_hierarchy();
}

void Component::set_enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (object_) object_->world().relist(*this);
    if (!object_ || !awoken_ || destroyed_ || !object_->is_live() || !object_->active_in_hierarchy()) return;
    if (on) deliver_enable();
    else deliver_disable();
}

void Component::deliver_enable() {
    if (enable_delivered_) return;
    // Set before the hook runs, so a nested call from on_enable returns early instead of running
    // it twice.
    enable_delivered_ = true;
    object_->world().relist(*this);
    on_enable();
}

void Component::deliver_disable() {
    if (!enable_delivered_) return;
    enable_delivered_ = false;
    object_->world().relist(*this);
    on_disable();
}

uint64_t Component::start_sequence(Sequence s) { return world().schedule(this, std::move(s)); }
void Component::stop_sequence(uint64_t id) { world().cancel(id); }
void Component::stop_all_sequences() { world().cancel_all_of(this, true, false); }
uint64_t Component::invoke(float delay, std::function<void()> fn) {
    // The due time is absolute: at game time 12.0, a delay of 1.5 falls due at 13.5.
    return world().schedule_call(this, world().time().time() + double(delay), std::move(fn));
}
void Component::cancel_invoke(uint64_t id) { world().cancel(id); }
void Component::cancel_all_invokes() { world().cancel_all_of(this, false, true); }
bool Component::is_invoking() const { return world().has_calls(this); }

}  // namespace aranea::core
