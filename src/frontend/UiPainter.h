#pragma once
// Draws the 2D layers over the 3D scene: the canvases (images, raw images, labels, buttons with
// their pressed and disabled looks, animation values applied), the on-screen driving controls
// the canvases do not draw themselves, the immediate-mode GUI pass, the ad overlay and the frame
// statistics overlay.
#include <set>
#include <string>
#include <vector>

#include "frontend/DrivingControlsView.h"
#include "frontend/UiBatch.h"
#include "frontend/UiLayout.h"

namespace frontend {

class UiPainter {
  public:
    explicit UiPainter(UiBatch& batch) : batch_(batch) {}
    void canvases(const UiLayout& layout);
    // A frame around the button the keyboard or gamepad focus is on.
    void focus_frame(const UiLayout& layout, const Button* focused);
    void driving_controls(const std::vector<ControlZone>& zones);
    void gui_commands(int w, int h);
    void ad_overlay(int w, int h);
    void stats_overlay(const std::vector<std::string>& lines, int w, int h);

  private:
    void element(const UiElement& e);
    void warn_missing(const std::string& what);
    UiBatch& batch_;
    std::set<std::string> warned_;
};

}  // namespace frontend
