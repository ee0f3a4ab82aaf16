#pragma once
// The command line of bus_stunt.
#include <string>

namespace app {

struct Options {
    bool help = false;
    bool headless = false;
    std::string screenshot;  // PNG written after `frames` frames
    int frames = -1;         // stop after this many frames (< 0: no limit)
    bool drive = false;      // --drive given
    std::string track = "Maps/Level_1";
    int bus = 0;
    std::string inputs;
    bool autopilot = false;  // the autopilot drives the sandbox's bus
    float throttle = 1.0f;   // how hard it drives, above 0 up to 1
    float seconds = -1;      // game seconds to run (< 0: no limit)
    std::string data_dir;    // empty: the default data directory
    std::string settings;    // kept for the settings loader
    std::string script;
    bool frame_stats = false;
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
};

// Parses argv; false with a one-line `error` for an unknown option, a missing or bad value, or
// a file that does not exist.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);
std::string usage();

}  // namespace app
