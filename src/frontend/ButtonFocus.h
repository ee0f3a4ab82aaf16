#pragma once
// Keyboard and gamepad use of the UI's buttons: the arrow keys (or the D-pad) move a focus to
// the nearest button in that direction, Tab and Shift+Tab step through the buttons in reading
// order, and Enter (or A) presses the focused button, through the same click as a tap. Only
// buttons a tap could reach are candidates: those under another panel are not. While a player
// vehicle is driving, the arrow keys steer and only Tab moves the focus. A touch or mouse press
// hides the focus until the next navigation key. While a full-screen ad covers the screen the
// keys reach only the ad, as taps do: Enter presses its close button, and every other key
// (the back key among them) is held back from the game for that frame. Runs before the other
// systems and behaviours that read keys.
#include "engine/runtime/WorldSystem.h"
#include "frontend/UiLayout.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

namespace frontend {

class ButtonFocus : public engine::WorldSystem {
  public:
    void poll_input() override;
    // The focused button, if any (the painter draws its frame).
    static Button* focused();

  private:
    struct Candidate {
        Button* button;
        Vec2 centre;  // screen pixels, y down
        float area;   // canvas units
    };
    std::vector<Candidate> candidates();
    UiLayout layout_;
};

}  // namespace frontend
