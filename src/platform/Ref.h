#pragma once
// Typed weak references between scene objects and components (fields such as `Ref<Text> timer`).
// A reference reads absent once its target has been destroyed (destruction takes effect at the
// end of the frame), so "if it exists" tests are safe and nothing dangles. Using an absent
// reference through -> or * throws MissingReference: the frame loop catches it around the hook,
// button handler or delayed call that used it, logs an error naming the reference and skips the
// rest of that step.
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

class MissingReference : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace ref_detail {
// Readable name of a C++ type ("Text", "Controls_Panel").
std::string readable_type(const std::type_info& t);
[[noreturn]] void throw_missing(const std::type_info& t, const std::string& path);
}  // namespace ref_detail

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(std::weak_ptr<T> p) : p_(std::move(p)) {}
    // A reference to a live object or component (absent for null or one not owned by a world).
    Ref(T* target) {
        if (!target) return;
        if (auto owner = target->weak_from_this().lock()) p_ = std::shared_ptr<T>(owner, target);
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : p_(o.weak()), path_(o.path()) {}

    // The target, or null once it is destroyed.
    T* get() const {
        auto s = p_.lock();
        if (!s || s->is_destroyed()) return nullptr;
        return s.get();
    }
    // The target; throws MissingReference when it is absent.
    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    const std::weak_ptr<T>& weak() const { return p_; }
    void reset() { p_.reset(); }

    // The scene path the reference was set from, named in the error when it is used absent.
    const std::string& path() const { return path_; }
    void set_path(std::string path) { path_ = std::move(path); }

  private:
    T& checked() const {
        if (T* p = get()) return *p;
        ref_detail::throw_missing(typeid(T), path_);
    }
    std::weak_ptr<T> p_;
    std::string path_;
};

// Runs one step of game code (a hook, a button handler, a delayed call). An absent reference
// used inside it, or any other exception, ends the step with an error line naming `where` (a
// string, or a function giving it, called only then); returns false then.
namespace ref_detail {
void report_failed_step(const std::string& where, const std::exception* e);
template <class W>
std::string where_text(W&& where) {
    if constexpr (std::is_invocable_v<W>)
        return where();
    else
        return std::string(where);
}
}  // namespace ref_detail

template <class W, class F>
bool run_step(W&& where, F&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        ref_detail::report_failed_step(ref_detail::where_text(where), &e);
    } catch (...) {
        ref_detail::report_failed_step(ref_detail::where_text(where), nullptr);
    }
    return false;
}
