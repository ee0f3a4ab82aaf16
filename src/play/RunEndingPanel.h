#pragma once
// What the three run-ending panels (crash, fuel over, time up) share: the end of the run
// (mute, stop, open, freeze the bus 0.2 s later, interstitial), the freeze itself, the video
// button, Retry and Home. Each panel adds its end and resume operations.
#include "platform/Behaviour.h"

class RunEndingPanel : public Behaviour {
    DECLARE_OPERATIONS(RunEndingPanel)

  public:
    static constexpr float kFreezeDelay = 0.2f;

    // Freezes every axis of the bus's rigid body and drops a still-pending TimeZero.
    void TimeZero();
    void WatchVideoToResume();
    void RetryClick();
    void HomeClick();
    void ClickSound();

  protected:
    // The reward routes this panel's video sets (EarnCash is false for all three).
    virtual bool resumes_time() const = 0;
    // Ends the run: engine stopped and velocity zeroed when `stop_bus`, listener volume 0,
    // `gameOver` set, the open notices closed and a pause taken over, the panel opened,
    // TimeZero in 0.2 s, an interstitial asked for. Nothing when another run-ending panel or
    // the win panel has already ended the run and is open.
    void EndRun(bool stop_bus);
    // Brings a stopped bus back (volume 1, panel closed, constraints released, engine started,
    // camera re-placed, pedals cleared, `gameOver` cleared) for the time-up and fuel-over
    // resumes.
    void ResumeStoppedBus();
};
