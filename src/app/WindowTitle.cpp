#include "app/WindowTitle.h"

#include "platform/Animation.h"
#include "platform/SceneObject.h"
#include "platform/Scenes.h"

namespace app {

bool run_paused() {
    if (Scenes::current() != "PlayArea") return false;
    SceneObject* panel = SceneObject::find("Canvas/Pause_Panel");
    if (!panel || !panel->active_in_hierarchy()) return false;
    // Resume plays "Close" and the panel goes a moment later; the run is going on already.
    const Animation* anim = panel->get_component<Animation>();
    return !(anim && anim->is_playing("Close"));
}

std::string window_title(bool sandbox_paused) {
    if (sandbox_paused) return "Bus Stunt - paused (P goes on, Escape leaves)";
    if (run_paused()) return "Bus Stunt - paused (P or Escape goes on)";
    return "Bus Stunt";
}

}  // namespace app
