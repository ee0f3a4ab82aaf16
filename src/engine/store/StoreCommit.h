#pragma once
// Commits the frame's store writes together at the end of every frame, so a crash loses at most
// the frame in progress.
#include "engine/runtime/World.h"
#include "platform/PrefStore.h"

namespace engine {

class StoreCommitSystem : public WorldSystem {
  public:
    void end_of_frame() override { PrefStore::commit(); }
};

}  // namespace engine
