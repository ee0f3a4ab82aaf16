#pragma once
// The panel that ends a level run when its countdown reaches zero.
#include "play/RunEndingPanel.h"

class TimeUp_Panel : public RunEndingPanel {
    DECLARE_OPERATIONS(TimeUp_Panel)

  public:
    static constexpr float kExtraSeconds = 30.0f;

    void TimesUp();
    // A video paid out: 30 s on the countdown, the HUD's time bar refilled to match and its
    // emptying restarted, and 30 s off the level stopwatch.
    void ResumeGame();

  protected:
    bool resumes_time() const override { return true; }
};
