#pragma once
// Reads settings.json. Every key is optional (a missing one keeps its built-in default); an
// unknown key, a value of the wrong type or out of range, or broken JSON is an error that names
// the file, the place in it and what is wrong.
#include <string>

#include "platform/Settings.h"

namespace engine {

// Parses `text` (the contents of `file_name`) over the built-in defaults. False with `error`.
bool parse_settings(const std::string& text, const std::string& file_name, GameSettings& out,
                    std::string& error);
bool load_settings_file(const std::string& path, GameSettings& out, std::string& error);
// The built-in defaults written as a settings file.
std::string default_settings_json();

}  // namespace engine
