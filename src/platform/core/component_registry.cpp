#include "platform/core/component_registry.h"

#include <algorithm>

#include "platform/core/object.h"

namespace aranea::core {

// Objects are numbered in creation order and components in attach order: the order of a walk
// over the world, which the simulation's outcome depends on.
ComponentRegistry::Key ComponentRegistry::key_of(const Component* c) { return {c->object_->id_, c->order_}; }

void ComponentRegistry::add(Component* c, void* t) {
    if (!entries_.empty() && !(key_of(entries_.back().component) < key_of(c))) unsorted_ = true;
    entries_.push_back({c, t});
    ++changes_;
}

const std::vector<ComponentRegistry::Entry>& ComponentRegistry::members(bool (*is_member)(const Component*)) {
    if (stale_) {
        std::erase_if(entries_, [&](const Entry& e) { return !is_member(e.component); });
        stale_ = false;
    }
    if (unsorted_) {
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return key_of(a.component) < key_of(b.component); });
        // A component that left and came back before a lookup is listed twice.
        entries_.erase(std::unique(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.component == b.component; }),
                       entries_.end());
        unsorted_ = false;
    }
    return entries_;
}

}  // namespace aranea::core
