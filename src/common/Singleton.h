#pragma once
// Behaviour base giving a class T one shared instance, found among the loaded objects or created
// on first use, plus logging operations that write only when enabled on the instance.
//
//     class Utility : public Singleton<Utility> {
//     public:
//         static constexpr const char* kTypeName = "Utility";  // optional, see below
//     };
//     Utility* u = Utility::Instance();
//
// T's name in the log lines is T::kTypeName when T declares it, otherwise the class name as the
// compiler records it (namespaces included). Once any instance of T is destroyed (also with its
// scene), Instance refuses for the rest of the run. A T that overrides on_destroy must call
// Singleton<T>::on_destroy().
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Globals.h"
#include "platform/Handle.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace singleton_detail {
// The readable name of a type from its typeid name.
std::string demangle(const char* mangled);
// What the engine prints for a component: its object's name and the type, "name (Type)".
std::string describe(const SceneObject& obj, const std::string& type);

std::string already_destroyed_warning(const std::string& type);
std::string more_than_one_error();
std::string created_info(const std::string& type, const std::string& described_object);
std::string using_existing_info(const std::string& object_name);

template <class V>
std::string to_text(const V& value) {
    if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        return std::string(std::string_view(value));
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}
}  // namespace singleton_detail

template <class T>
class Singleton : public Behaviour {
  public:
    // The shared T, found or created on first use; null once an instance of T was destroyed.
    static T* Instance();

    // T's name as the log lines print it.
    static std::string TypeName() {
        if constexpr (requires { T::kTypeName; })
            return std::string(T::kTypeName);
        else
            return singleton_detail::demangle(typeid(T).name());
    }

    // When true, the logging operations below write to the engine log.
    bool logEnabled = false;

    // The context object is the entry's subject; the engine log keeps text only, so it adds
    // nothing to the line.
    template <class V>
    void Log(const V& message) const {
        if (logEnabled) ::Log::info(singleton_detail::to_text(message));
    }
    template <class V>
    void Log(const V& message, SceneObject* /*context*/) const {
        Log(message);
    }
    void LogWarning(const std::string& message) const {
        if (logEnabled) ::Log::warning(message);
    }
    void LogWarning(const std::string& message, SceneObject* /*context*/) const {
        LogWarning(message);
    }
    void LogError(const std::string& message) const {
        if (logEnabled) ::Log::error(message);
    }
    void LogError(const std::string& message, SceneObject* /*context*/) const { LogError(message); }

    void on_destroy() override { applicationIsQuitting = true; }

  protected:
    // One of each per T. The lock is recursive so that T's creation step may itself ask for
    // Instance while Instance is creating it.
    static inline Handle<T> _instance;
    static inline std::recursive_mutex _lock;
    static inline bool applicationIsQuitting = false;
};

template <class T>
T* Singleton<T>::Instance() {
    if (applicationIsQuitting) {
        ::Log::warning(singleton_detail::already_destroyed_warning(TypeName()));
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(_lock);
    // Registered on first use: a fresh start forgets the instance and the quitting flag.
    static const GlobalReset reset([] {
        _instance.reset();
        applicationIsQuitting = false;
    });
    if (!_instance) {
        std::vector<T*> found = find_objects_of_type<T>();
        _instance = found.empty() ? Handle<T>() : found.front()->template handle<T>();
        if (found.size() > 1) {
            ::Log::error(singleton_detail::more_than_one_error());
            return _instance.get();
        }
        if (!_instance) {
            const std::string name = TypeName();
            SceneObject* obj = SceneObject::create("(singleton) " + name).get();
            T& created = obj->add_component<T>();
            _instance = created.template handle<T>();
            SceneObject::keep_across_loads(obj);
            ::Log::info(
                singleton_detail::created_info(name, singleton_detail::describe(*obj, name)));
        } else {
            ::Log::info(singleton_detail::using_existing_info(_instance->object().name()));
        }
    }
    return _instance.get();
}
