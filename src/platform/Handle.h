#pragma once
// Weak handles between scene objects and components. A handle reads absent once its target has
// been destroyed (destruction takes effect at the end of the frame), so "if it exists" tests are
// safe and nothing dangles.
#include <memory>

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    explicit Handle(std::weak_ptr<T> p) : p_(std::move(p)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& o) : p_(o.weak()) {}

    T* get() const {
        auto s = p_.lock();
        if (!s || s->is_destroyed()) return nullptr;
        return s.get();
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    const std::weak_ptr<T>& weak() const { return p_; }
    void reset() { p_.reset(); }

private:
    std::weak_ptr<T> p_;
};
