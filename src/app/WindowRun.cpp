// The window's side of the program, built into the window front end module: opens the window
// and the sound device, and runs the frames in the window. See app/WindowModule.h.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "app/SandboxKeys.h"
#include "app/ScenarioRunner.h"
#include "app/WindowModule.h"
#include "app/WindowTitle.h"
#include "engine/runtime/ScriptedInput.h"
#include "engine/runtime/World.h"
#include "frontend/Frontend.h"
#include "frontend/SdlAudio.h"
#include "frontend/SdlInput.h"
#include "frontend/Window.h"
#include "platform/HostOs.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "scenes/PlayAutopilot.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

// Frames in the window: pumps SDL's events, then runs one frame of the world.
class WindowDriver : public FrameDriver {
  public:
    WindowDriver(engine::World& world, frontend::Window& window, frontend::Frontend& fe,
                 frontend::SdlInput& input, const SandboxKeys& keys, bool fixed_step, bool pace)
        : world_(world),
          window_(window),
          fe_(fe),
          input_(input),
          keys_(keys),
          fixed_(fixed_step),
          pace_(pace),
          shown_title_(SDL_GetWindowTitle(window.sdl())) {}

    bool step() override {
        if (Os::host().quit_requested()) return false;
        if (keys_.quit_requested()) return false;
        if (std::string title = window_title(keys_.paused()); title != shown_title_) {
            shown_title_ = std::move(title);
            SDL_SetWindowTitle(window_.sdl(), shown_title_.c_str());
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
            input_.handle_event(e, window_.width(), window_.height());
        }
        Screen::set_size(window_.width(), window_.height());
        if (pace_) {
            // No vsync from the driver: hold the frames to about 60 a second instead.
            auto due = last_ + std::chrono::microseconds(16600);
            if (started_ && Clock::now() < due) std::this_thread::sleep_until(due);
        }
        auto now = Clock::now();
        float dt = 1.0f / 60.0f;
        if (!fixed_ && started_) dt = std::chrono::duration<float>(now - last_).count();
        last_ = now;
        started_ = true;
        world_.frame(dt);
        return true;
    }
    bool screenshot(const std::string& path, std::string& error) override {
        fe_.request_screenshot(path);
        if (!step()) {
            error = "the window was closed before the screenshot";
            return false;
        }
        if (!fe_.last_screenshot_ok()) {
            error = "cannot write the picture " + path;
            return false;
        }
        return true;
    }

  private:
    engine::World& world_;
    frontend::Window& window_;
    frontend::Frontend& fe_;
    frontend::SdlInput& input_;
    const SandboxKeys& keys_;
    bool fixed_;
    bool pace_;
    bool started_ = false;
    Clock::time_point last_;
    std::string shown_title_;  // what the window's title says now
};

// The sound back end's update of each frame, run after the front end has presented the frame
// (systems end their frame in the order they were added, and this one comes after it).
class SoundAfterPresent : public engine::WorldSystem {
  public:
    explicit SoundAfterPresent(frontend::SdlAudio& audio) : audio_(audio) {}
    void end_of_frame() override { audio_.present_done(); }

  private:
    frontend::SdlAudio& audio_;
};

class Session : public WindowSession {
  public:
    Session(std::unique_ptr<frontend::Window> window, std::unique_ptr<frontend::SdlAudio> audio)
        : window_(std::move(window)), audio_(std::move(audio)) {}
    int run(const Options& o, engine::World& world, const SandboxKeys& keys) override;

  private:
    // The window and its GL context stay open until the process ends (the session is never
    // deleted): closing the context makes the software GL driver unload and leave memory that
    // leak checkers then report against a module that is gone.
    std::unique_ptr<frontend::Window> window_;
    std::unique_ptr<frontend::SdlAudio> audio_;
};

int Session::run(const Options& o, engine::World& world, const SandboxKeys& keys) {
    frontend::Window& window = *window_;
    std::string error;
    frontend::Frontend fe(window);
    if (!fe.init(error)) {
        std::fprintf(stderr, "bus_stunt: cannot set up the renderer: %s\n", error.c_str());
        return 1;
    }
    fe.frame_stats() = frontend::FrameStats(static_cast<size_t>(std::max(600, o.frames)));
    fe.finish_frames = o.frame_stats;
    fe.report_first_present = o.frame_stats;
    world.set_audio_output(audio_.get());
    world.add_system(&fe);
    audio_->defer_updates_until_presented();
    SoundAfterPresent sound_after_present(*audio_);
    world.add_system(&sound_after_present);
    Screen::set_size(window.width(), window.height());

    frontend::SdlInput input;
    engine::ScriptedInput scripted;
    frontend::MergedInput merged(input, scripted);
    world.set_input_source(o.script.empty() ? static_cast<InputSource*>(&input) : &merged);
    // Frame limits, screenshots and scripts use a fixed step so that the same command gives the
    // same picture, and a script the same run as headless.
    bool pace = o.vsync && !window.vsync() && o.frames < 0;
    WindowDriver driver(world, window, fe, input, keys, o.frames > 0 || !o.script.empty(), pace);

    // In the window the autopilot drives the level run; the game goes on after it ends.
    LevelAutopilotWatch pilot_watch(o.level, o.throttle);
    const bool level_pilot = o.autopilot && o.level > 0 && !o.drive;
    if (level_pilot) world.add_system(&pilot_watch);

    int status = 0;
    if (!o.script.empty()) {
        ScenarioRunner runner(world, scripted, driver, std::cout, std::cerr);
        runner.set_limits(o.frames, o.seconds);
        status = runner.load_file(o.script) ? runner.run() : kExitBadRequest;
    } else {
        double start = Time::time();
        for (int n = 0; !limit_reached(o, n, start); ++n) {
            if (!o.screenshot.empty() && n == o.frames - 1) fe.request_screenshot(o.screenshot);
            if (!driver.step()) break;
        }
        if (!o.screenshot.empty() && !fe.last_screenshot_ok()) status = kExitFailed;
    }
    if (level_pilot) {
        world.remove_system(&pilot_watch);
        if (pilot_watch.ended()) std::printf("%s\n", pilot_watch.result().line(o.level).c_str());
    }
    if (o.frame_stats) print_stats(fe.frame_stats());
    world.remove_system(&sound_after_present);
    world.remove_system(&fe);
    world.set_audio_output(nullptr);
    world.set_input_source(nullptr);
    // The sound stops now; the device is left to the process's end (see SdlAudio).
    audio_.reset();
    return status;
}

}  // namespace
}  // namespace app

// Opens the sound device first: its sounds are then made on worker threads while the window,
// its GL context and the first scene are set up. Its warning, if none opens, comes after the
// window has opened, so that a missing display is still the one line said when both are
// missing.
extern "C" __attribute__((visibility("default"))) app::WindowSession* bus_stunt_open_window(
    const app::Options& o) {
    auto audio = std::make_unique<frontend::SdlAudio>();
    audio->leave_device_open_at_exit();
    std::string audio_problem;
    const bool sound = audio->open(audio_problem);

    frontend::WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.fullscreen = o.fullscreen;
    wo.vsync = o.vsync;
    frontend::Window::Failure failure;
    std::string error;
    auto window = frontend::Window::open(wo, failure, error);
    if (!window) {
        std::fprintf(stderr, "bus_stunt: %s\n", error.c_str());
        return nullptr;
    }
    if (!sound) frontend::SdlAudio::warn_no_device(audio_problem);
    return new app::Session(std::move(window), std::move(audio));
}
