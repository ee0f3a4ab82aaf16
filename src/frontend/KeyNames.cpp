/*
 * Translates between keys and their names through one table indexed by the value of Key, used for
 * lookup, display and the list in messages.
 */
#include "frontend/KeyNames.h"

#include <algorithm>
#include <cctype>

namespace frontend {
namespace {
// The entries have to stand in the order of the enum, since the index is cast to Key and back.
const char* const kNames[] = {"W",      "A",         "S",    "D",     "R",     "P",
                              "Up",     "Down",      "Left", "Right", "Space", "Escape",
                              "Return", "LeftShift", "C",    "F3",    "F11",   "Tab"};
// Catches a key added without a name, but not two names in the wrong order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Key::Count));
std::string lower(std::string s) {
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}
}  // namespace

std::optional<Key> key_from_name(const std::string& name) {
    std::string n = lower(name);
    for (int i = 0; i < static_cast<int>(Key::Count); ++i)
        if (lower(kNames[i]) == n) return static_cast<Key>(i);
    // Other spellings, compared in lower case after the table has found no match.
    if (n == "enter") return Key::Return;
    if (n == "esc" || n == "back") return Key::Escape;
    if (n == "shift") return Key::LeftShift;
    return std::nullopt;
}

const char* key_name(Key k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < static_cast<int>(Key::Count) ? kNames[i] : "?";
}

std::string all_key_names() {
    std::string out;
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        if (i) out += ", ";
        out += kNames[i];
    }
    return out;
}

}  // namespace frontend
