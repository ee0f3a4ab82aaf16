/*
 * Keeps one process-wide settings object; get() returns a reference to it, so a later set() or
 * reset() shows through references already held.
 */
#include "platform/Settings.h"

namespace {
GameSettings& current() {
    static GameSettings s;
    return s;
}
}  // namespace

namespace Settings {
const GameSettings& get() { return current(); }
void set(const GameSettings& s) { current() = s; }
void reset() { current() = GameSettings{}; }
bool is_app_key(const std::string& key) {
    if (key.size() != 8) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
}  // namespace Settings
