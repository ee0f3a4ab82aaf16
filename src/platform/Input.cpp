/*
 * Answers input queries from one shared snapshot that set_state replaces whole. Nothing here
 * compares frames, so presses, releases and pointer movement are exactly what the back end stored.
 * Axes are worked out from the same snapshot at each call.
 */
#include "platform/Input.h"

#include "platform/Globals.h"

namespace Input {
namespace {
InputState g_state;
const GlobalReset reset_state([] { g_state = InputState{}; });
int idx(Key k) { return static_cast<int>(k); }
}  // namespace
int touch_count() { return static_cast<int>(g_state.touches.size()); }
// An index out of range gives a default touch, whose phase is Began, so check touch_count first.
Touch touch(int i) {
    if (i < 0 || i >= touch_count()) return {};
    return g_state.touches[static_cast<size_t>(i)];
}
// Key::Count is not a key: it would index one past the array.
bool key(Key k) { return g_state.key[idx(k)]; }
bool key_down(Key k) { return g_state.key_down[idx(k)]; }
bool key_up(Key k) { return g_state.key_up[idx(k)]; }
bool mouse_button(int b) { return b >= 0 && b < 3 && g_state.mouse[b]; }
bool mouse_button_down(int b) { return b >= 0 && b < 3 && g_state.mouse_down[b]; }
bool mouse_button_up(int b) { return b >= 0 && b < 3 && g_state.mouse_up[b]; }
Vec2 mouse_position() { return g_state.mouse_position; }
float axis(const std::string& name) {
    if (name == "Mouse X") return g_state.mouse_delta.x * 0.1f;
    if (name == "Mouse Y") return g_state.mouse_delta.y * 0.1f;
    if (name == "Horizontal") {
        if (g_state.has_analog) return g_state.steer;
        // Opposite keys cancel: D with A gives 1 - 1 = 0, while D with Right still gives 1.
        return (key(Key::D) || key(Key::Right) ? 1.0f : 0.0f) -
               (key(Key::A) || key(Key::Left) ? 1.0f : 0.0f);
    }
    if (name == "Vertical") {
        if (g_state.has_analog) return g_state.gas - g_state.brake;
        return (key(Key::W) || key(Key::Up) ? 1.0f : 0.0f) -
               (key(Key::S) || key(Key::Down) ? 1.0f : 0.0f);
    }
    return 0.0f;
}
const InputState& state() { return g_state; }
void set_state(const InputState& s) { g_state = s; }
}  // namespace Input
