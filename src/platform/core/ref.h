// Weak references to objects and components: they read empty once the target is destroyed.
#pragma once
#include <memory>

namespace aranea::core {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(std::weak_ptr<T> p) : p_(std::move(p)) {}
    // From a live object or component (anything with a weak_self()); null gives an empty ref.
    template <class U>
    Ref(U* target) {
        if (target) p_ = std::static_pointer_cast<T>(target->weak_self().lock());
    }
    T* get() const { return p_.lock().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    void reset() { p_.reset(); }
private:
    std::weak_ptr<T> p_;
};

}  // namespace aranea::core
