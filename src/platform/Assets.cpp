/*
 * Keeps the registry that maps class names to behaviour entries, and the one asset provider that
 * instantiate() forwards to. A provider must be set first, otherwise instantiate() logs an error
 * and returns null.
 */
#include "platform/Assets.h"

#include "platform/Log.h"

namespace BehaviourRegistry {
namespace {
// Built on first use, so registrations made while other static objects initialise find it ready.
std::map<std::string, Entry>& table() {
    static std::map<std::string, Entry> t;
    return t;
}
}  // namespace
void add(const std::string& class_name, Factory factory) {
    Entry e;
    e.factory = std::move(factory);
    // A second registration under the same name replaces the first.
    table()[class_name] = std::move(e);
}
void add_entry(const std::string& class_name, Entry entry) {
    table()[class_name] = std::move(entry);
}
const Entry* find(const std::string& class_name) {
    auto it = table().find(class_name);
    return it == table().end() ? nullptr : &it->second;
}
std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& [k, v] : table()) out.push_back(k);
    return out;
}
}  // namespace BehaviourRegistry

namespace Assets {
namespace {
AssetProvider* g_provider = nullptr;
}
void set_provider(AssetProvider* p) { g_provider = p; }
AssetProvider* provider() { return g_provider; }
SceneObject* instantiate(const std::string& path) {
    if (!g_provider) {
        Log::error("No asset provider; cannot load \"" + path + "\".");
        return nullptr;
    }
    return g_provider->instantiate(path);
}
}  // namespace Assets
