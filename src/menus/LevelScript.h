#pragma once
// One button of the level list: its stars, lock and unlock looks and the current-level marker.
#include <memory>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Ui.h"

class LevelScript : public Behaviour {
    DECLARE_OPERATIONS(LevelScript)
  public:
    std::vector<Ref<RawImage>> stars;                   // first star first
    std::vector<std::shared_ptr<Texture>> starTexture;  // entry 1: the filled star
    Ref<RawImage> lockImg;
    Ref<SceneObject> currentLevel;
    Ref<RawImage> unlockImg;

    // Puts the filled-star texture on the first `temp` stars; the others keep their look.
    void UpdateStar(int temp);
};
