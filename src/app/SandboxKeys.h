#pragma once
// The keys of the driving sandbox, which has no menu to act on: P (or a pad's Start) pauses
// and resumes the game, Escape (or a pad's B) leaves, which in the sandbox ends the program.
// In the game's own scenes they do nothing here (the menus take Escape as their back key).
#include "engine/runtime/WorldSystem.h"

namespace app {

class SandboxKeys : public engine::WorldSystem {
  public:
    void poll_input() override;
    bool paused() const { return paused_; }
    bool quit_requested() const { return quit_; }

  private:
    bool paused_ = false;
    bool quit_ = false;
    float resume_scale_ = 1;
};

}  // namespace app
