#pragma once
// The window's input back end: keyboard, mouse, touch screens and game controllers, read from
// SDL events and turned into one InputState per frame. The mouse acts as touch 0 while its left
// button is held, so drag-to-look and button taps work the same with a mouse and a finger.
#include <SDL2/SDL.h>

#include <map>
#include <vector>

#include "platform/Input.h"

namespace frontend {

class SdlInput : public InputSource {
  public:
    SdlInput();
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Feeds one event (the app pumps SDL's queue once per frame). Sizes are the window's pixels.
    void handle_event(const SDL_Event& e, int window_w, int window_h);
    void poll(InputState& out) override;
    static bool map_key(SDL_Scancode sc, Key& out);

  private:
    struct Finger {
        int id = 0;
        Vec2 position;       // pixels, y up
        Vec2 last_reported;  // position at the previous poll
        bool began_reported = false;
        bool ended = false;
    };
    void key_event(Key k, bool down);
    Finger* finger(int id);
    void finger_down(int id, Vec2 p);
    void finger_move(int id, Vec2 p);
    void finger_up(int id, Vec2 p);

    static constexpr int kKeys = static_cast<int>(Key::Count);
    bool held_[kKeys] = {}, down_[kKeys] = {}, up_[kKeys] = {};
    bool mouse_[3] = {}, mouse_down_[3] = {}, mouse_up_[3] = {};
    Vec2 mouse_pos_, last_mouse_pos_;
    std::vector<Finger> fingers_;
    std::map<SDL_FingerID, int>
        finger_ids_;  // SDL's finger ids -> ours (1, 2, ...; 0 is the mouse)
    int next_finger_ = 1;
    std::vector<SDL_GameController*> pads_;
};

// Combines two input sources (the window and a scenario script): keys and buttons held in
// either count, touches of both are reported, the analog axes of whichever has them.
class MergedInput : public InputSource {
  public:
    MergedInput(InputSource& a, InputSource& b) : a_(a), b_(b) {}
    void poll(InputState& out) override;

  private:
    InputSource& a_;
    InputSource& b_;
};

}  // namespace frontend
