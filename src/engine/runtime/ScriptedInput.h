#pragma once
// An input back end driven by code: tests and scenario scripts set what is held, and each poll
// derives this frame's presses and releases from the previous frame.
#include "platform/Input.h"

namespace engine {

class ScriptedInput : public InputSource {
  public:
    // What is held from the next frame on.
    InputState held;
    void press(Key k) { held.key[static_cast<int>(k)] = true; }
    void release(Key k) { held.key[static_cast<int>(k)] = false; }
    void poll(InputState& out) override {
        out = held;
        for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
            out.key_down[i] = held.key[i] && !previous_.key[i];
            out.key_up[i] = !held.key[i] && previous_.key[i];
        }
        for (int b = 0; b < 3; ++b) {
            out.mouse_down[b] = held.mouse[b] && !previous_.mouse[b];
            out.mouse_up[b] = !held.mouse[b] && previous_.mouse[b];
        }
        out.mouse_delta = held.mouse_position - previous_.mouse_position;
        previous_ = held;
        // Touch phases advance by themselves: a began touch is stationary next frame.
        for (auto& t : held.touches) {
            if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved)
                t.phase = TouchPhase::Stationary;
            t.delta_position = {};
        }
        std::erase_if(held.touches, [](const Touch& t) {
            return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        });
    }

  private:
    InputState previous_;
};

}  // namespace engine
