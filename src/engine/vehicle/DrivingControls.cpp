// The on-screen driving controls: which of them show depends on the mobile control mode; the
// player's vehicle reads their pressed state every frame.
#include <algorithm>
#include <vector>

#include "platform/Vehicle.h"

namespace {
// Enabled instances in the order they were enabled, the newest last.
std::vector<DrivingControls*>& controls() {
    static std::vector<DrivingControls*> list;
    return list;
}
// A button that sits on the owner's own object is skipped, because switching that object off would
// take these controls down with it.
void show(DrivingControlButton* b, const SceneObject& owner, bool on) {
    if (!b || &b->object() == &owner) return;
    if (b->object().active_self() != on) b->object().set_active(on);
    // A button hidden while held would otherwise stay pressed and keep the gas on. The wheel's
    // input is left as it stands.
    if (!on) {
        b->pressed = false;
        if (b->kind != DrivingControlButton::Kind::SteeringWheel) b->input = 0;
    }
}
}  // namespace

DrivingControls* DrivingControls::instance() {
    auto& list = controls();
    return list.empty() ? nullptr : list.back();
}

// Erasing first keeps one entry per instance and moves it to the back, where instance() looks.
void DrivingControls::on_enable() {
    std::erase(controls(), this);
    controls().push_back(this);
}

void DrivingControls::on_disable() { std::erase(controls(), this); }

void DrivingControls::ClearPedals() {
    for (DrivingControlButton* b : {gas, brake}) {
        if (!b) continue;
        b->pressed = false;
        b->input = 0;
    }
}

void DrivingControls::on_update() {
    const VehicleSettings& s = VehicleSettings::instance();
    bool shown = s.mobile_controls_shown;
    // With MobileController::Gyro neither this nor `wheel_on` holds, so only the pedals show.
    bool arrows = shown && s.mobile_controller == MobileController::TouchScreen;
    bool wheel_on = shown && (s.mobile_controller == MobileController::SteeringWheel ||
                              s.mobile_controller == MobileController::Joystick);
    show(gas, object(), shown);
    show(brake, object(), shown);
    show(left, object(), arrows);
    show(right, object(), arrows);
    show(wheel, object(), wheel_on);
}
