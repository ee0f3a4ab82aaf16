#pragma once
// The names of keys as the front end and scenario scripts write them ("W", "Escape", "F3", ...).
#include <optional>
#include <string>

#include "platform/Input.h"

namespace frontend {
std::optional<Key> key_from_name(const std::string& name);  // case-insensitive
const char* key_name(Key k);
std::string all_key_names();  // "W, A, S, ..." for messages
}  // namespace frontend
