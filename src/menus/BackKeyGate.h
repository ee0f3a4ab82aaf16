#pragma once
// Keeps the canvas of its object (the menu's `exitGame`) disabled exactly while the splash
// screen is the only panel open, so that the back key asks to quit from the splash screen and
// from nowhere else. It runs after every frame, so the next frame's back-key test sees the
// panels as the frame left them.
#include "platform/Behaviour.h"

class BackKeyGate : public Behaviour {
    DECLARE_OPERATIONS(BackKeyGate)
  public:
    void on_begin() override { Refresh(); }
    void on_late_update() override { Refresh(); }
    void Refresh();
};
