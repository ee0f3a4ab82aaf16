#include "frontend/KeyActions.h"

#include "frontend/AdOverlay.h"
#include "platform/Input.h"
#include "platform/Vehicle.h"

namespace frontend {

void KeyActions::poll_input() {
    // Nothing beneath a full-screen ad is driven from the keys.
    if (AdOverlay::visible()) return;
    if (Input::key_down(Key::R))
        if (VehicleController* v = VehicleController::active_player())
            v->ChangeGear(v->current_gear() == -1 ? 0 : -1);
}

}  // namespace frontend
