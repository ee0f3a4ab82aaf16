/*
 * Works out which on-screen driving controls exist, which of them the current mode shows, and
 * where a touch hits them. The main path is zones(): it goes through the buttons of the
 * DrivingControls instance, drops those the mode hides, and gives the rest a hit area, either the
 * laid-out UI element or a default circle. With no instance it returns an empty list, and no
 * buttons are created.
 */
#include "frontend/DrivingControlsView.h"

#include <algorithm>

namespace frontend {

bool ControlZone::contains(Vec2 p) const {
    // A laid-out button is hit by its element's own shape; zones() sets no radius for it.
    if (element) return element->contains(p);
    Vec2 d = p - centre;
    return d.x * d.x + d.y * d.y <= radius * radius;
}

bool DrivingControlsView::shown_in(DrivingControlButton::Kind kind, MobileController mode) {
    using K = DrivingControlButton::Kind;
    switch (kind) {
        case K::Gas:
        case K::Brake:
            return true;
        case K::Left:
        case K::Right:
            return mode == MobileController::TouchScreen;
        case K::SteeringWheel:
            // The package steers with the wheel in the joystick mode too.
            return mode == MobileController::SteeringWheel || mode == MobileController::Joystick;
    }
    return false;
}

void DrivingControlsView::ensure_buttons() {
    DrivingControls* dc = DrivingControls::instance();
    if (!dc) return;
    using K = DrivingControlButton::Kind;
    auto make = [dc](DrivingControlButton*& slot, K kind, const char* name) {
        // Filled slots are kept, so repeated calls add no second button.
        if (slot) return;
        SceneObject* o = SceneObject::create(name, &dc->object().transform()).get();
        slot = &o->add_component<DrivingControlButton>();
        slot->kind = kind;
    };
    make(dc->gas, K::Gas, "Gas");
    make(dc->brake, K::Brake, "Brake");
    make(dc->left, K::Left, "Left");
    make(dc->right, K::Right, "Right");
    make(dc->wheel, K::SteeringWheel, "Steering Wheel");
}

std::vector<DrivingControlButton*> DrivingControlsView::all_buttons() {
    std::vector<DrivingControlButton*> out;
    DrivingControls* dc = DrivingControls::instance();
    if (!dc) return out;
    for (DrivingControlButton* b : {dc->gas, dc->brake, dc->left, dc->right, dc->wheel})
        if (b && !b->is_destroyed()) out.push_back(b);
    return out;
}

std::vector<ControlZone> DrivingControlsView::zones(int w, int h, const UiLayout& layout) {
    std::vector<ControlZone> out;
    DrivingControls* dc = DrivingControls::instance();
    VehicleSettings& vs = VehicleSettings::instance();
    if (!dc || !dc->is_active_and_enabled() || !vs.mobile_controls_shown) return out;
    // Default places on a 1280 x 720 reference, fitted to the screen and kept in the corners.
    float s = std::min(w / 1280.0f, h / 720.0f);
    float fh = static_cast<float>(h), fw = static_cast<float>(w);
    using K = DrivingControlButton::Kind;
    for (DrivingControlButton* b : all_buttons()) {
        if (!shown_in(b->kind, vs.mobile_controller)) continue;
        ControlZone z;
        z.button = b;
        z.kind = b->kind;
        if (const UiElement* e = layout.find(&b->object()); e && e->rect) {
            // The zone keeps a pointer to the element, so it must not be used once that element is
            // gone.
            z.element = e;
            auto c = e->corners();
            z.centre = (c[0] + c[2]) * 0.5f;
        } else {
            // A button without a laid-out rectangle gets a fixed place below, so its active state
            // has to be checked here.
            if (!b->object().active_in_hierarchy()) continue;
            switch (b->kind) {
                case K::Left:
                    z.centre = {110 * s, fh - 110 * s};
                    z.radius = 70 * s;
                    break;
                case K::Right:
                    z.centre = {270 * s, fh - 110 * s};
                    z.radius = 70 * s;
                    break;
                // This circle overlaps those of Left and Right, which works because no mode shows
                // the wheel together with them.
                case K::SteeringWheel:
                    z.centre = {190 * s, fh - 170 * s};
                    z.radius = 140 * s;
                    break;
                case K::Brake:
                    z.centre = {fw - 290 * s, fh - 100 * s};
                    z.radius = 70 * s;
                    break;
                // Measured from the right and bottom edges: at 1920 x 1080 the centre is (1740,
                // 885) and the radius 135.
                case K::Gas:
                    z.centre = {fw - 120 * s, fh - 130 * s};
                    z.radius = 90 * s;
                    break;
            }
        }
        out.push_back(z);
    }
    return out;
}

}  // namespace frontend
