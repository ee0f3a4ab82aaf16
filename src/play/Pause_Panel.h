#pragma once
// The pause panel: resume the run, restart it, or go home.
#include "platform/Behaviour.h"

class Pause_Panel : public Behaviour {
    DECLARE_OPERATIONS(Pause_Panel)

  public:
    void ResumeClick();
    void RestartClick();
    void HomeClick();
    void ClickSound();
    // A panel that ends the run takes the pause over: when this panel is open, the pause
    // button's pending stop of time is dropped, time runs again and the panel closes. The
    // listener volume is left to the caller.
    void GiveWay();

    // However the panel goes away, the pause button's stop of time must not fall due after it.
    void on_disable() override;

  private:
    void EndPause();
};
