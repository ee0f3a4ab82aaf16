#pragma once
// The window front end as a system of the frame loop: render() draws the 3D scene and the
// canvases; end_of_frame() draws what the GUI pass collected, the ad overlay and the F3
// statistics, saves a requested screenshot, and presents the frame. F3 toggles the statistics
// overlay and F11 fullscreen.
#include <chrono>
#include <memory>
#include <string>

#include "engine/runtime/World.h"
#include "frontend/FrameStats.h"
#include "frontend/SceneRenderer.h"
#include "frontend/UiBatch.h"
#include "frontend/UiLayout.h"
#include "frontend/UiPainter.h"
#include "frontend/Window.h"

namespace frontend {

class Frontend : public engine::WorldSystem {
  public:
    explicit Frontend(Window& window);
    ~Frontend() override;
    bool init(std::string& error);

    void poll_input() override;
    void render() override;
    void end_of_frame() override;
    void component_destroyed(Component& c) override;

    // Saves the next frame presented as a PNG file.
    void request_screenshot(const std::string& path) { screenshot_path_ = path; }
    bool last_screenshot_ok() const { return screenshot_ok_; }
    FrameStats& frame_stats() { return stats_; }
    bool stats_overlay = false;
    // Waits for the GPU after each frame, so that frame times include all of its drawing.
    bool finish_frames = false;
    // Prints "first_present unix_s=SECONDS" (the wall clock, to the microsecond) once the first
    // frame has been presented, so that a start-up can be timed from outside up to that moment.
    bool report_first_present = false;
    SceneRenderer& scene() { return scene_; }

  private:
    Window& window_;
    SceneRenderer scene_;
    UiBatch batch_;
    UiPainter painter_{batch_};
    UiLayout layout_;
    FrameStats stats_;
    std::string screenshot_path_;
    bool screenshot_ok_ = true;
    bool rendered_ = false;
    bool presented_ = false;
    std::chrono::steady_clock::time_point last_present_{};
};

}  // namespace frontend
