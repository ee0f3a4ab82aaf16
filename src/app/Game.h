#pragma once
// The bus_stunt program: sets up the store, the world and its systems, the window front end or
// the headless loop, and runs the frames (or a scenario script) until done.
#include "app/Options.h"

namespace app {

// Runs the game as the options say; returns the process exit status.
int run_game(const Options& options);

}  // namespace app
