// Live components of one kind, kept as they change so a lookup costs what it returns.
#pragma once
#include <cstddef>
#include <vector>

namespace aranea::core {

class Component;

class ComponentRegistry {
public:
    // Member test of this registry's kind (a cast to the looked-up type); nullptr: any component.
    using Match = void* (*)(Component*);
    explicit ComponentRegistry(Match match = nullptr) : match_(match) {}

    // The looked-up pointer of c when it is of this kind, else nullptr.
    void* match(Component* c) const { return match_ ? match_(c) : static_cast<void*>(c); }
    // Records c (already tested by match) as a member; t is its looked-up pointer.
    void add(Component* c, void* t);
    // Forgets c when it stops being a member (its flag already says so).
    void remove() { stale_ = true; }
    // Members in the world's order (object creation, then component order), no duplicates.
    // Drops entries whose member flag is off, so call it before freeing components.
    struct Entry {
        Component* component;
        void* typed;
    };
    const std::vector<Entry>& members(bool (*is_member)(const Component*));
    void clear() { entries_.clear(); stale_ = unsorted_ = false; }

private:
    struct Key {
        unsigned long long object, component;
        auto operator<=>(const Key&) const = default;
    };
    static Key key_of(const Component* c);
    Match match_;
    std::vector<Entry> entries_;
    bool stale_ = false;
    bool unsorted_ = false;
};

}  // namespace aranea::core
