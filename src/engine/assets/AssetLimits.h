#pragma once
// Bounds on what one data file may hold, far above what any real track, section or bus needs,
// so that a hostile or broken file is rejected with a message instead of exhausting the stack,
// the memory or the physics step. assets/README.md lists them.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Excerpt.h"

namespace engine {

struct AssetLimits {
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr size_t kMaxJsonDepth = 1000;     // nested arrays and objects, any value
    static constexpr size_t kMaxObjectDepth = 256;    // levels of objects under "root"
    static constexpr size_t kMaxObjects = 50000;      // objects in one file
    static constexpr size_t kMaxDynamicBodies = 500;  // non-kinematic rigid bodies in one file
    static constexpr size_t kMaxTextLength = 4096;    // bytes of one text value or key
};

// Where a JSON text breaks a limit (JsonDoc::parse checks them as it reads): the JSON pointer
// of the value and what is wrong.
struct LimitBreach {
    std::string pointer;
    std::string what;
};

// A value as error messages quote it (platform/Excerpt.h, shared with the game's log lines).
using ::excerpt;

// One step of a JSON pointer: a key with "~" and "/" escaped as "~0" and "~1".
std::string pointer_key(std::string_view key);

// A JSON pointer short enough for a message: very deep places keep their first and last steps.
std::string short_pointer(const std::string& pointer);

}  // namespace engine
