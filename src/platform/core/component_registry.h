// Live components of one kind, kept as they change so a lookup costs what it returns.
#pragma once
#include <cstddef>
#include <iterator>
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
    void remove() {
        stale_ = true;
        ++changes_;
    }
    // Members in the world's order (object creation, then component order), no duplicates.
    // Drops entries whose member flag is off, so call it before freeing components.
    struct Entry {
        Component* component;
        void* typed;
    };
    const std::vector<Entry>& members(bool (*is_member)(const Component*));
    void clear() {
        entries_.clear();
        stale_ = unsorted_ = false;
        ++changes_;
    }
    // Counts adds, removals and clears: lists made from the members stay right while it holds.
    unsigned long long changes() const { return changes_; }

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
    unsigned long long changes_ = 0;
};

// Members of one registry as T*, as they were when the view was taken; never owning. Walks by
// index, so members added meanwhile (the list may grow and move) are neither read nor lost.
template <class T>
class ComponentView {
public:
    explicit ComponentView(const std::vector<ComponentRegistry::Entry>& list) : list_(&list), size_(list.size()) {}
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;
        iterator() = default;
        iterator(const std::vector<ComponentRegistry::Entry>* l, size_t i) : l_(l), i_(i) {}
        T* operator*() const { return static_cast<T*>((*l_)[i_].typed); }
        iterator& operator++() { ++i_; return *this; }
        iterator operator++(int) { iterator was = *this; ++i_; return was; }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }
    private:
        const std::vector<ComponentRegistry::Entry>* l_ = nullptr;
        size_t i_ = 0;
    };
    using const_iterator = iterator;
    iterator begin() const { return {list_, 0}; }
    iterator end() const { return {list_, size()}; }
    // A later lookup of the same type may drop members that left; the view then shrinks.
    size_t size() const { return size_ < list_->size() ? size_ : list_->size(); }
    bool empty() const { return size() == 0; }
    T* operator[](size_t i) const { return static_cast<T*>((*list_)[i].typed); }
    T* front() const { return (*this)[0]; }
    std::vector<T*> to_vector() const { return std::vector<T*>(begin(), end()); }
    bool operator==(const std::vector<T*>& v) const { return to_vector() == v; }

private:
    const std::vector<ComponentRegistry::Entry>* list_;
    size_t size_;
};

}  // namespace aranea::core
