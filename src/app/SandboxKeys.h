#pragma once
// The keys of the driving sandbox that have no menu to act on yet: P (or a pad's Start) pauses
// and resumes the game, Escape (or a pad's B) leaves, which in the sandbox ends the program.
#include "engine/runtime/World.h"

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
