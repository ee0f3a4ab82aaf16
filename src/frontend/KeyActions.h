#pragma once
// Keys the front end itself acts on (also headless under a script): R toggles the player bus
// between reverse and first gear, outside a play scene (a play scene's HUD takes R itself), and
// not while a full-screen ad covers the screen.
#include "engine/runtime/WorldSystem.h"

namespace frontend {

class KeyActions : public engine::WorldSystem {
  public:
    void poll_input() override;
};

}  // namespace frontend
