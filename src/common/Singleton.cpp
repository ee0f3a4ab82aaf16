/*
 * Builds the names and message texts that Singleton<T>::Instance logs, as plain functions outside
 * the template that only return strings.
 */
#include "common/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace singleton_detail {

std::string demangle(const char* mangled) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the owner must release it with
    // std::free, not delete.
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // A name that cannot be demangled is returned as it came, so the log line still identifies the
    // type.
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

// An object "(singleton) Utility" with type "Utility" gives "(singleton) Utility (Utility)".
std::string describe(const SceneObject& obj, const std::string& type) {
    return obj.name() + " (" + type + ")";
}

std::string already_destroyed_warning(const std::string& type) {
    return "[Singleton] Instance '" + type +
           "' already destroyed on application quit. Won't create again - returning null.";
}

std::string more_than_one_error() {
    return "[Singleton] Something went really wrong  - there should never be more than 1 "
           "singleton! Reopening the scene might fix it.";
}

// "KeepAcrossLoads" is the engine's name for the marking that keeps an object across scene loads.
std::string created_info(const std::string& type, const std::string& described_object) {
    return "[Singleton] An instance of " + type + " is needed in the scene, so '" +
           described_object + "' was created with KeepAcrossLoads.";
}

std::string using_existing_info(const std::string& object_name) {
    return "[Singleton] Using instance already created: " + object_name;
}

}  // namespace singleton_detail
