#pragma once
// Input as the game sees it: touches, the pointer, keys and named axes. A back end (the window,
// or a script in tests) fills the state once per frame, at the start of the frame.
#include <string>
#include <vector>

#include "platform/Math.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int finger_id = 0;
    Vec2 position{};        // screen pixels, y up from the bottom (as touch screens report)
    Vec2 delta_position{};  // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class Key {
    W,
    A,
    S,
    D,
    R,
    P,
    Up,
    Down,
    Left,
    Right,
    Space,
    Escape,
    Return,
    LeftShift,
    C,
    F3,
    F11,
    Tab,
    Count
};

struct InputState {
    std::vector<Touch> touches;
    bool key[static_cast<int>(Key::Count)] = {};
    bool key_down[static_cast<int>(Key::Count)] = {};
    bool key_up[static_cast<int>(Key::Count)] = {};
    bool mouse[3] = {};
    bool mouse_down[3] = {};
    bool mouse_up[3] = {};
    Vec2 mouse_position{};  // pixels, y up
    Vec2 mouse_delta{};
    // Driving axes fed by a gamepad or a script: gas 0..1, brake 0..1, steer -1..1.
    float gas = 0, brake = 0, steer = 0;
    bool has_analog = false;  // the axes above override the keys this frame
};

namespace Input {
int touch_count();
Touch touch(int index);
bool key(Key k);       // held
bool key_down(Key k);  // pressed this frame
bool key_up(Key k);    // released this frame
bool mouse_button(int b);
bool mouse_button_down(int b);
bool mouse_button_up(int b);
Vec2 mouse_position();
// "Mouse X" / "Mouse Y" (pointer movement this frame, scaled), "Horizontal" / "Vertical"
// (keys or stick, -1..1).
float axis(const std::string& name);
const InputState& state();
// Back end: replaces this frame's state (key_down/up must be filled by the back end).
void set_state(const InputState& s);
}  // namespace Input

// Fills the input state at the start of each frame.
class InputSource {
  public:
    virtual ~InputSource() = default;
    virtual void poll(InputState& state) = 0;
};
