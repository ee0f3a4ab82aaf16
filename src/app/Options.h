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
    int level = 0;           // --level N: straight into level N (1..45)
    bool endless = false;    // --endless: straight into an endless run
    std::string track = "Maps/Level_1";
    int bus = 0;
    bool bus_given = false;  // --bus given: a run stores it as the selected bus
    std::string inputs;
    bool autopilot = false;  // the autopilot drives the bus (the level run's, or the sandbox's)
    float throttle = 1.0f;   // how hard it drives, above 0 up to 1
    bool throttle_given = false;
    float seconds = -1;    // game seconds to run (< 0: no limit)
    std::string data_dir;  // empty: the default data directory
    std::string assets;    // empty: the built-in game data
    std::string settings;  // kept for the settings loader
    std::string script;
    bool frame_stats = false;
    int width = 1280, height = 720;
    bool size_given = false;
    bool fullscreen = false;
    bool vsync = true;
};

// Exit statuses of the program, one per kind of failure.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      // a load or a run failed
inline constexpr int kExitBadRequest = 2;  // a bad command line, script or inputs file

// Parses argv; false with a one-line `error` for an unknown option, a missing, empty or bad
// value, a file or folder that does not exist, or options that cannot do what they say
// together (the endless run has no autopilot, a level run takes no inputs file, ...).
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);
// Checks what the options name in the game data: the track or section, the bus, the inputs
// file's commands. False with an `error` that names what exists instead.
bool check_choices(const Options& options, std::string& error);
std::string usage();
// Whether a picture's file name ends in ".png" (any case).
bool is_png_name(const std::string& path);

}  // namespace app
