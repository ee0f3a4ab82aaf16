#pragma once
// The crash panel, and the run's allowance of free respawns: while one is left a fall costs a
// 2 s pause and a return to the save point without a panel.
#include "play/RunEndingPanel.h"

class Crashed_Panel : public RunEndingPanel {
    DECLARE_OPERATIONS(Crashed_Panel)

  public:
    static constexpr float kRespawnDelay = 2.0f;

    int crashed = 2;  // free respawns left in this run (the scene may start it elsewhere)

    // A fall or a hazard (which first sets `crashed` to 0): a free respawn if one is left,
    // else the end of the run.
    void GameCrashed();
    // An obstacle hit with no life left: the end of the run.
    void BusCrashed();
    // The free respawn, 2 s after it began: the bus back at the save point, the run going on.
    void ResumeDirect();
    // A video paid out: the bus back at the save point, the congrats notice shown.
    void ResumeGame();

  protected:
    bool resumes_time() const override { return false; }
};
