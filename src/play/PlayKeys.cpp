#include "play/PlayKeys.h"

#include "platform/Input.h"

void PlayKeys::declare_operations(OperationsOf<PlayKeys>&) {}

void PlayKeys::on_update() {
    const bool pause = Input::key_down(Key::P), back = Input::key_down(Key::Escape);
    if (!pause && !back) return;
    const bool paused = resumeButton && resumeButton->object().active_in_hierarchy();
    if (paused) {
        if (back) resumeButton->click();
    } else if (pauseButton) {
        pauseButton->click();
    }
}
