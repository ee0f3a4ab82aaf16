#pragma once
// The driving sandbox: one track and one bus at the spawn pose (0, 1.6, -12), driven by the
// keyboard, the gamepad or a file of timed inputs.
#include <string>

namespace engine {
class World;
}

struct DriveOptions {
    std::string track = "Maps/Level_1";  // asset path of the track (or an endless section)
    int bus = 0;                         // loads "Bus/Bus_<bus>"
    std::string inputs_file;             // timed gas/brake/steer/gear commands; empty: full gas
    float seconds = -1;                  // headless: game seconds to run (< 0: until stopped)
    bool scripted = false;               // headless without a file also drives by script
    bool autopilot = false;              // the autopilot drives along the track's centre line
    float throttle = 1.0f;               // how hard the autopilot drives, 0..1
};

// Registers the scene "DriveSandbox" and loads it into `world` (physics, assets and the bus
// set up). False with `error` filled when the track, the bus or the inputs file cannot load.
bool load_drive_sandbox(engine::World& world, const DriveOptions& options, std::string& error);

// Runs the sandbox headless at 1/60 s per frame, printing once per second of game time:
//   t=3.00 pos=(0.12,1.41,25.80) speed=41.7 gear=0 grounded=4
// With the autopilot the run ends when the bus reaches the track's "FinishPoint" trigger (or
// after --seconds, 600 s by default) and a last line says how it went:
//   autopilot result=finish time=41.23 distance=1034.5
//   autopilot result=stopped time=600.00 distance=812.0
// Returns the process exit status (0 ok, 1 on a load error, reported on standard error).
int run_drive_headless(const DriveOptions& options);
// The same run on a world the caller has set up (its systems, physics and asset loader).
int run_drive_report(engine::World& world, const DriveOptions& options);
