#pragma once
// Routes this frame's touches (real fingers, the mouse as touch 0, or a script's taps) to the
// UI: a touch that begins on a button presses it, and lifting the finger inside the same button
// clicks it, like a tap on a phone. Touches also hold the on-screen driving controls and the ad
// overlay's close button. Runs at the start of the frame, after the input source has been read.
#include <map>

#include "engine/runtime/WorldSystem.h"
#include "frontend/DrivingControlsView.h"
#include "frontend/UiLayout.h"
#include "platform/Handle.h"
#include "platform/Input.h"
#include "platform/Vehicle.h"

namespace frontend {

class PointerSystem : public engine::WorldSystem {
  public:
    void poll_input() override;
    // Completed clicks delivered to buttons so far (whether or not a handler ran).
    int clicks_delivered() const { return clicks_; }

  private:
    struct Press {
        Handle<Button> button;
        Handle<DrivingControlButton> control;
        bool overlay_close = false;
        float grab_angle = 0;  // steering wheel: finger angle when grabbed, radians
        float grab_input = 0;  // steering wheel: input when grabbed
    };
    void begin(const Touch& t, Vec2 p);
    void end(int finger, Vec2 p, bool completed);
    void update_controls();

    std::map<int, Press> presses_;
    UiLayout layout_;
    std::vector<ControlZone> zones_;
    int screen_w_ = 0, screen_h_ = 0;
    int clicks_ = 0;
};

}  // namespace frontend
