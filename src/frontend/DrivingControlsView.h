#pragma once
// Where the on-screen driving controls of the current control mode sit on the screen. A control
// whose object is laid out by a canvas uses that rectangle (the canvas draws it); the others get
// a default place in the bottom corners and the front end draws them itself.
#include <vector>

#include "frontend/UiLayout.h"
#include "platform/Vehicle.h"

namespace frontend {

struct ControlZone {
    DrivingControlButton* button = nullptr;
    DrivingControlButton::Kind kind = DrivingControlButton::Kind::Gas;
    Vec2 centre;       // screen pixels, y down
    float radius = 0;  // the zone is a circle of this radius (a canvas element: its rectangle)
    const UiElement* element = nullptr;  // laid out by a canvas when set
    bool contains(Vec2 p) const;
};

class DrivingControlsView {
  public:
    // Whether a control of this kind shows in the control mode.
    static bool shown_in(DrivingControlButton::Kind kind, MobileController mode);
    // The zones of the controls shown now (none when the controls are hidden or absent).
    static std::vector<ControlZone> zones(int screen_w, int screen_h, const UiLayout& layout);
    // Gives controls that came without buttons (a bare DrivingControls) one child object per
    // control, so that they can be drawn and pressed; the package shows and hides them by mode.
    static void ensure_buttons();
    // Every control button of the active controls (shown or not).
    static std::vector<DrivingControlButton*> all_buttons();
};

}  // namespace frontend
