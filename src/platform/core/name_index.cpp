/*
 * Keeps one list of objects per name, sorted by id, and removes a name's entry once its list is
 * empty. The lists hold bare pointers, so an object has to leave the index before it is freed.
 */
#include "platform/core/name_index.h"

#include <algorithm>

#include "platform/core/object.h"

namespace aranea::core {

void NameIndex::add(Object* o) {
    auto& list = by_name_[o->name()];
    // Creation order is id order; a renamed object lands where its id says.
    auto at = std::upper_bound(list.begin(), list.end(), o,
                               [](const Object* a, const Object* b) { return a->id() < b->id(); });
    // With ids 3 and 9 listed, id 5 goes in between them.
    list.insert(at, o);
}

// The object must already carry its new name, because add files it under o->name().
void NameIndex::rename(Object* o, const std::string& old_name) {
    if (auto it = by_name_.find(old_name); it != by_name_.end()) {
        std::erase(it->second, o);
        if (it->second.empty()) by_name_.erase(it);
    }
    add(o);
}

const std::vector<Object*>& NameIndex::named(const std::string& name) const {
    static const std::vector<Object*> none;
    auto it = by_name_.find(name);
    return it == by_name_.end() ? none : it->second;
}

// A name listed twice does no harm: the second pass finds nothing left to erase.
void NameIndex::drop_destroyed(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        auto it = by_name_.find(n);
        if (it == by_name_.end()) continue;
        std::erase_if(it->second, [](const Object* o) { return o->is_destroy_pending(); });
        if (it->second.empty()) by_name_.erase(it);
    }
}

}  // namespace aranea::core
