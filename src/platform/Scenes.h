#pragma once
// Scenes by name. A scene is built by a function that creates its objects; the scenes/ folder
// registers the game's scenes, tests register their own.
#include <functional>
#include <string>

namespace Scenes {
using Builder = std::function<void()>;
void register_scene(const std::string& name, Builder build);
bool exists(const std::string& name);
// Replaces the current scene at the end of this frame. Unknown names log a warning.
void load(const std::string& name);
// Switches to the scene on a later frame (at least one frame later); until then the current
// scene keeps running.
void load_in_background(const std::string& name);
bool background_load_pending();
const std::string& current();
}  // namespace Scenes
