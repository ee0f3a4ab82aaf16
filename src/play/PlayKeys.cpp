#include "play/PlayKeys.h"

#include "common/MyExtension.h"
#include "platform/Input.h"
#include "play/Game_Manager.h"
#include "play/InPlayPanels.h"
#include "play/Pause_Panel.h"

void PlayKeys::declare_operations(OperationsOf<PlayKeys>&) {}

void PlayKeys::on_update() {
    if (Input::key_down(Key::R)) PressGear();
    const bool pause = Input::key_down(Key::P), back = Input::key_down(Key::Escape);
    if (!pause && !back) return;
    const Game_Manager* gm = Game_Manager::instance.get();
    // Paused while the panel is open and not closing: a press during its closing clip pauses
    // again, as the pause button would.
    const bool paused = gm && MyExtension::IsOpen(gm->pause_Panel);
    if (paused) {
        if (resumeButton) resumeButton->click();
    } else if (gm && gm->gameOver) {
        // A stopped run shows its own panel (win, crash, time up, fuel over): pausing under it
        // would stop time behind the panel's back.
        return;
    } else if (InPlay::NoticeOpen()) {
        // The notice covers the HUD and the pause panel alike: a pause under it would not show.
        return;
    } else if (pauseButton) {
        pauseButton->click();
    }
}

// R (the pad's X) presses the HUD's gear button, so the key shifts exactly as a tap does: the
// lever and the bus together, and not while the pause panel or a run-ending panel is up.
void PlayKeys::PressGear() {
    if (!gearButton) return;
    if (resumeButton && resumeButton->object().active_in_hierarchy()) return;
    if (Game_Manager::instance && Game_Manager::instance->gameOver) return;
    gearButton->click();
}
