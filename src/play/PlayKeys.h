#pragma once
// The keyboard's way to the HUD's pause: P presses the pause button; Escape, the back key,
// presses it too, or the pause panel's resume button while that panel is open. A press goes
// through the button, so a hidden HUD or a closed panel takes none; while no run is in progress
// (a run-ending or win panel is up) neither key pauses.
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
