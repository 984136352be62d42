/*
 * Searches depth first for a link: an object's own components, then each child's whole subtree in
 * order, and the first match wins.
 */
#include "match/actor_links.h"

#include "platform/core/object.h"

namespace aranea::match {
namespace {

template <class T>
T* find_in(core::Object* o) {
    // Lets callers pass the result of a failed lookup.
    if (!o) return nullptr;
    for (auto& c : o->components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    for (core::Transform* ch : o->transform().children())
        if (T* t = find_in<T>(&ch->object())) return t;
    return nullptr;
}

}  // namespace

SoldierLink* soldier_of(core::Object* o) { return find_in<SoldierLink>(o); }
SpiderLink* spider_of(core::Object* o) { return find_in<SpiderLink>(o); }

}  // namespace aranea::match
