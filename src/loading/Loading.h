#pragma once
// The scene "Loading": writes the chosen level's target time, shows the loading label for 3 s,
// then loads "PlayArea" in the background.
#include <array>

#include "loading/LoadingScreen.h"
#include "progress/ProgressKeys.h"

class Loading : public LoadingScreen {
    DECLARE_OPERATIONS(Loading)

  public:
    // Target times in seconds, level 1 at index 0.
    static constexpr std::array<int, ProgressKeys::kLevelCount> kTargetTimes{
        50,  50,  65,  90,  60,  120, 90,  80,  115, 75,  160, 120, 75,  180, 70,
        125, 135, 115, 150, 160, 170, 160, 125, 150, 200, 160, 210, 210, 175, 200,
        210, 270, 240, 250, 310, 265, 185, 175, 200, 255, 135, 330, 265, 360, 220};

    void on_begin() override;
    // Writes "TargetTime" for the stored "Level"; a level outside 1 to 45 writes nothing.
    void SetTargetTime();
};
