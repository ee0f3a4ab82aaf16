#pragma once
// The window front end (SDL2 window, OpenGL renderer, input and sound) is built as a module
// beside the program, bus_stunt_window.so, and loaded only when a window is to be opened: a
// headless run then maps none of SDL's, GL's or the sound system's libraries.
//
// The module holds the front end only. The engine, the game and the platform live once, in the
// program, which exports them; the module's references to them (the world, the store, the log,
// the scenario runner) are bound to the program's own definitions when it is loaded.
#include <string>
#include <thread>

#include "app/Options.h"

namespace engine {
class World;
}
namespace frontend {
class FrameStats;
}

namespace app {

class SandboxKeys;

// An open window with its sound device, as the module hands it to the program.
class WindowSession {
  public:
    virtual ~WindowSession() = default;
    // Sets up the renderer and runs the frames (or the script) in the window until done;
    // returns the process exit status. The window and the sound device stay open afterwards,
    // until the process ends.
    virtual int run(const Options& options, engine::World& world, const SandboxKeys& keys) = 0;
};

// The module's entry point: opens the window and the sound device, or prints one error line
// and returns null. The session is never deleted: it lives until the process ends.
using OpenWindowEntry = WindowSession* (*)(const Options& options);
inline constexpr const char* kWindowModuleFile = "bus_stunt_window.so";
inline constexpr const char* kWindowModuleEntry = "bus_stunt_open_window";

// In the program: loads the module from the program's own folder on a worker thread, started
// on construction (the store opens meanwhile), and opens the window through it.
class WindowModule {
  public:
    WindowModule();
    ~WindowModule();
    WindowModule(const WindowModule&) = delete;
    WindowModule& operator=(const WindowModule&) = delete;
    // Waits for the module, then opens the window. Null (with one error line printed) when the
    // module cannot be loaded or the window not opened.
    WindowSession* open_window(const Options& options);

  private:
    void load();
    std::thread loader_;
    OpenWindowEntry entry_ = nullptr;
    std::string error_;  // why the module could not be loaded
};

// Shared by the headless loop and the window's: whether the run has reached its frame or
// game-time limit, and the frame statistics line.
bool limit_reached(const Options& o, int frames_run, double start_time);
void print_stats(const frontend::FrameStats& stats);

}  // namespace app
