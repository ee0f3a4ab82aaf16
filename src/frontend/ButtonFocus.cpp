#include "frontend/ButtonFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frontend/AdOverlay.h"
#include "platform/Input.h"
#include "platform/Vehicle.h"

namespace frontend {
namespace {

Handle<Button> focus;

enum class Move { None, Up, Down, Left, Right, Next, Previous };

Move requested_move(bool arrows) {
    if (Input::key_down(Key::Tab)) return Input::key(Key::LeftShift) ? Move::Previous : Move::Next;
    if (!arrows) return Move::None;
    if (Input::key_down(Key::Up)) return Move::Up;
    if (Input::key_down(Key::Down)) return Move::Down;
    if (Input::key_down(Key::Left)) return Move::Left;
    if (Input::key_down(Key::Right)) return Move::Right;
    return Move::None;
}

// Takes this frame's keys and driving axes away from everything that reads input after this
// system (the front end's key actions, the menus' back key, the play keys, the bus), so that
// nothing under a full-screen ad acts on them. The window's own keys (statistics, fullscreen)
// still work.
void withhold_game_keys() {
    InputState s = Input::state();
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        if (k == static_cast<int>(Key::F3) || k == static_cast<int>(Key::F11)) continue;
        s.key[k] = s.key_down[k] = s.key_up[k] = false;
    }
    s.gas = s.brake = s.steer = 0;
    s.has_analog = false;
    Input::set_state(s);
}

// Reading order: rows from the top, then left to right; centres within 12 px share a row.
bool reads_before(Vec2 a, Vec2 b) {
    if (std::fabs(a.y - b.y) > 12) return a.y < b.y;
    return a.x < b.x;
}

}  // namespace

Button* ButtonFocus::focused() { return focus.get(); }

std::vector<ButtonFocus::Candidate> ButtonFocus::candidates() {
    std::vector<Candidate> out;
    for (const UiElement& e : layout_.elements()) {
        auto* b = e.object->get_component<Button>();
        if (!b || !b->interactable) continue;
        auto k = e.corners();
        Vec2 c{(k[0].x + k[2].x) / 2, (k[0].y + k[2].y) / 2};
        // Reachable: on screen, and a tap at its centre would press it (nothing covers it).
        const bool on_screen =
            c.x >= 0 && c.y >= 0 && c.x < Screen::width() && c.y < Screen::height();
        if (on_screen && layout_.button_at(c) == b)
            out.push_back({b, c, std::fabs(e.local.width * e.local.height)});
    }
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return reads_before(a.centre, b.centre);
    });
    return out;
}

void ButtonFocus::poll_input() {
    if (AdOverlay::visible()) {
        // The ad covers the screen, for keys as for taps: Enter (a pad's A) presses its close
        // button only, and no key reaches the game frozen beneath it.
        focus.reset();
        const bool press = Input::key_down(Key::Return);
        withhold_game_keys();
        if (press) AdOverlay::close();
        return;
    }
    const InputState& in = Input::state();
    if (!in.touches.empty() || in.mouse_down[0]) {
        focus.reset();
        return;
    }
    const bool arrows = VehicleController::active_player() == nullptr;
    const Move move = requested_move(arrows);
    const bool press = Input::key_down(Key::Return);
    if (move == Move::None && !press) {
        if (focus && !focus->object().active_in_hierarchy()) focus.reset();
        return;
    }
    layout_.build(Screen::width(), Screen::height());
    const std::vector<Candidate> list = candidates();
    if (list.empty()) {
        focus.reset();
        return;
    }
    auto current = std::find_if(list.begin(), list.end(),
                                [](const Candidate& c) { return c.button == focus.get(); });
    if (current == list.end()) {
        // The first key only shows where the focus is: on the largest button (the screen's main
        // action), the first in reading order among equals.
        auto main = std::max_element(
            list.begin(), list.end(),
            [](const Candidate& a, const Candidate& b) { return a.area < b.area - 1; });
        focus = main->button;
        return;
    }
    if (press) {
        current->button->click();
        return;
    }
    if (move == Move::Next || move == Move::Previous) {
        long i = current - list.begin() + (move == Move::Next ? 1 : -1);
        const long n = static_cast<long>(list.size());
        focus = list[static_cast<size_t>((i % n + n) % n)].button;
        return;
    }
    // The nearest button in the direction, preferring ones straight ahead.
    const Vec2 dir = move == Move::Up     ? Vec2{0, -1}
                     : move == Move::Down ? Vec2{0, 1}
                     : move == Move::Left ? Vec2{-1, 0}
                                          : Vec2{1, 0};
    float best = std::numeric_limits<float>::max();
    for (const Candidate& c : list) {
        Vec2 d{c.centre.x - current->centre.x, c.centre.y - current->centre.y};
        float ahead = d.x * dir.x + d.y * dir.y;
        if (ahead <= 1) continue;
        float side = std::fabs(d.x * dir.y - d.y * dir.x);
        float score = ahead + 2.5f * side;
        if (score < best) {
            best = score;
            focus = c.button;
        }
    }
}

}  // namespace frontend
