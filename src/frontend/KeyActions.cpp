#include "frontend/KeyActions.h"

#include "frontend/AdOverlay.h"
#include "platform/Input.h"
#include "platform/Vehicle.h"

namespace frontend {

void KeyActions::poll_input() {
    // Nothing beneath a full-screen ad is driven from the keys.
    if (AdOverlay::visible()) return;
    // A play scene (its run state installed) takes R through its HUD's gear button, so that the
    // lever and the pause and run-ending panels have their say; elsewhere R shifts directly.
    if (VehiclePackage::run_state()) return;
    if (Input::key_down(Key::R))
        if (VehicleController* v = VehicleController::active_player())
            v->ChangeGear(v->selected_gear() < 0 ? 0 : -1);
}

}  // namespace frontend
