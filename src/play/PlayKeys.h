#pragma once
// The keyboard's way to the HUD's pause: P (a pad's Start) and Escape (the back key, a pad's B)
// both toggle it: they press the pause button, or the pause panel's resume button while that
// panel is open. A press goes through the button, so a hidden HUD or a closed panel takes none;
// while no run is in progress (a run-ending or win panel is up) or a notice is open over the
// run, neither key pauses: the panel or notice on top has the screen.
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

class PlayKeys : public Behaviour {
    DECLARE_OPERATIONS(PlayKeys)

  public:
    Ref<Button> pauseButton;
    Ref<Button> resumeButton;  // on the pause panel
    Ref<Button> gearButton;    // the HUD's gear lever: R (the pad's X) presses it

    void on_update() override;

  private:
    void PressGear();
};
