#include "app/WindowTitle.h"

#include "common/MyExtension.h"
#include "play/Game_Manager.h"
#include "play/Pause_Panel.h"

namespace app {

bool run_paused() {
    // Paused from the press until Resume: the panel closing after Resume is a run going on.
    const Game_Manager* gm = Game_Manager::instance.get();
    return gm && MyExtension::IsOpen(gm->pause_Panel);
}

std::string window_title(bool sandbox_paused) {
    if (sandbox_paused) return "Bus Stunt - paused (P goes on, Escape leaves)";
    if (run_paused()) return "Bus Stunt - paused (P or Escape goes on)";
    return "Bus Stunt";
}

}  // namespace app
