#include "frontend/PointerSystem.h"

#include <algorithm>
#include <cmath>

#include "frontend/AdOverlay.h"
#include "frontend/DrivingControlsView.h"
#include "platform/Input.h"

namespace frontend {
namespace {
float finger_angle(Vec2 p, Vec2 centre) { return std::atan2(p.y - centre.y, p.x - centre.x); }
constexpr float kWheelFullTurn = 2.1f;  // radians of wheel turn for full steering
}  // namespace

void PointerSystem::poll_input() {
    screen_w_ = Screen::width();
    screen_h_ = Screen::height();
    DrivingControlsView::ensure_buttons();
    layout_.build(screen_w_, screen_h_);
    zones_ = DrivingControlsView::zones(screen_w_, screen_h_, layout_);

    const InputState& in = Input::state();
    std::map<int, bool> seen;
    for (const Touch& t : in.touches) {
        // Touches report y up from the bottom; the layout works y down from the top.
        Vec2 p{t.position.x, screen_h_ - t.position.y};
        seen[t.finger_id] = true;
        auto it = presses_.find(t.finger_id);
        if (t.phase == TouchPhase::Began || it == presses_.end()) {
            if (it != presses_.end()) end(t.finger_id, p, false);
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
            begin(t, p);
            continue;
        }
        Press& pr = it->second;
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            end(t.finger_id, p, t.phase == TouchPhase::Ended);
            continue;
        }
        // Held: a button shows pressed only while the finger is over it.
        if (Button* b = pr.button.get()) b->pressed = layout_.button_at(p) == b;
        if (DrivingControlButton* c = pr.control.get();
            c && c->kind == DrivingControlButton::Kind::SteeringWheel) {
            for (auto& z : zones_)
                if (z.button == c) {
                    float d = finger_angle(p, z.centre) - pr.grab_angle;
                    while (d > kPi) d -= 2 * kPi;
                    while (d < -kPi) d += 2 * kPi;
                    c->input = std::clamp(pr.grab_input + d / kWheelFullTurn, -1.0f, 1.0f);
                }
        }
    }
    // A touch that vanished without an end (the source was reset) is cancelled.
    for (auto it = presses_.begin(); it != presses_.end();) {
        int id = it->first;
        ++it;
        if (!seen.count(id)) end(id, {-1, -1}, false);
    }
    update_controls();
}

void PointerSystem::begin(const Touch& t, Vec2 p) {
    Press pr;
    if (AdOverlay::visible()) {
        // The ad covers everything: only its close button takes a press.
        Rect r = AdOverlay::close_rect(screen_w_, screen_h_);
        pr.overlay_close =
            p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
        presses_[t.finger_id] = pr;
        return;
    }
    if (Button* b = layout_.button_at(p)) {
        pr.button = b->handle<Button>();
        b->pressed = true;
    } else if (!layout_.hit(p)) {
        // Nothing of a canvas on top here: a driving control may take it.
        for (auto& z : zones_)
            if (z.contains(p)) {
                pr.control = z.button->handle<DrivingControlButton>();
                if (z.kind == DrivingControlButton::Kind::SteeringWheel) {
                    pr.grab_angle = finger_angle(p, z.centre);
                    pr.grab_input = z.button->input;
                }
                break;
            }
    }
    presses_[t.finger_id] = pr;
}

void PointerSystem::end(int finger, Vec2 p, bool completed) {
    auto it = presses_.find(finger);
    if (it == presses_.end()) return;
    Press pr = it->second;
    presses_.erase(it);
    if (pr.overlay_close && completed && AdOverlay::visible()) {
        Rect r = AdOverlay::close_rect(screen_w_, screen_h_);
        if (p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height)
            AdOverlay::close();
    }
    if (Button* b = pr.button.get()) {
        b->pressed = false;
        // The click fires only when the finger lifts over the button it pressed.
        if (completed && layout_.button_at(p) == b) {
            ++clicks_;
            b->click();
        }
    }
}

void PointerSystem::update_controls() {
    // Each control is held while some finger that began on it stays down.
    for (DrivingControlButton* c : DrivingControlsView::all_buttons()) {
        bool held = false;
        for (auto& [id, pr] : presses_) held |= pr.control.get() == c;
        bool shown = std::any_of(zones_.begin(), zones_.end(),
                                 [c](const ControlZone& z) { return z.button == c; });
        held &= shown;
        if (c->kind == DrivingControlButton::Kind::SteeringWheel) {
            c->pressed = held;
            if (!held) c->input = 0;  // the wheel springs back when let go
        } else {
            c->pressed = held;
            c->input = held ? 1.0f : 0.0f;
        }
    }
}

}  // namespace frontend
