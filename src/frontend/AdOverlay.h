#pragma once
// A full-screen ad drawn over everything: it dims the screen, shows a countdown and a close
// button. Whatever simulates the ad feeds it; a click on the close button hides the overlay and
// runs the callback given to show(). While it shows, presses reach nothing else.
#include <functional>
#include <string>

#include "platform/Math.h"

namespace frontend {

class AdOverlay {
  public:
    // Shows the overlay (replacing one already shown) with a countdown starting at seconds_left.
    static void show(float seconds_left, std::function<void()> on_close,
                     std::string title = "Advertisement");
    static void set_seconds_left(float seconds);
    static void hide();
    static bool visible();
    static float seconds_left();
    static const std::string& title();
    // Counts down in real time (the game may be frozen meanwhile); the front end calls it.
    static void tick(float real_dt);
    // Countdown text: "Closes in 5" while time is left, else "Close".
    static std::string countdown_text();

    // Layout in screen pixels, y down from the top-left corner.
    static Rect close_rect(int screen_w, int screen_h);
    static Rect panel_rect(int screen_w, int screen_h);
    // Runs the close button as a completed press (what a tap on it does): hides, then calls back.
    static void close();
};

}  // namespace frontend
