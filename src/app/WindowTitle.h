#pragma once
// The window's title, which says "paused" while the game is paused: by P in the driving
// sandbox, or in a run while the play scene's pause panel is on screen (from the press of
// pause until Resume starts its closing clip).
#include <string>

namespace app {

// Whether the loaded play scene shows its pause panel, read from the scene like a player sees
// it (the panel's object active and not playing its "Close" clip).
bool run_paused();

// "Bus Stunt", with what goes on from a pause when `sandbox_paused` or run_paused().
std::string window_title(bool sandbox_paused);

}  // namespace app
