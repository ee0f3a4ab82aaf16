#pragma once
// Keys the front end itself acts on, in every mode (also headless under a script): R toggles
// the player bus between reverse and first gear. Not while a full-screen ad covers the screen.
#include "engine/runtime/World.h"

namespace frontend {

class KeyActions : public engine::WorldSystem {
public:
    void poll_input() override;
};

}  // namespace frontend
