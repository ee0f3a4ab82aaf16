#pragma once
// The choice between level mode (on to the level list) and endless mode (straight to a run).
#include "common/Singleton.h"

class ChooseModePanel : public Singleton<ChooseModePanel> {
    DECLARE_OPERATIONS(ChooseModePanel)
  public:
    static constexpr const char* kTypeName = "ChooseModePanel";
    void Level_ModeClick();
    void Endless_ModeClick();
    void CloseChooseModeClick();
    // Opens the level list; run as a timed call after the mode panel has begun closing.
    void OpenLevel();
};
