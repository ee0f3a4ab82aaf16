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
};
