#pragma once
// The autopilot in the play scene: the app hands the bus of the running level ("PlayArea") to
// the engine's autopilot, which drives it with gas, brake and steering on its VehicleController
// as scripted input does, along the level file's centre line; and the watch of a whole level
// run (--level N --autopilot) that notes how the run ended.
#include <string>

#include "engine/runtime/World.h"

// Puts the autopilot on the bus of the level run in progress, driving at `throttle` (0..1).
// False with `error` when there is no level run (no play scene, an endless run, a run that
// could not be built) or the level file lists no centre line. A bus that has it already keeps
// it, with the new throttle.
bool attach_play_autopilot(float throttle, std::string& error);
// Takes the autopilot off the play scene's bus, pedals released; false when it had none.
bool detach_play_autopilot();

// How an autopilot level run ended.
struct LevelRunResult {
    enum class Outcome { Running, Win, TimeUp, Crashed, Stopped, Failed };
    Outcome outcome = Outcome::Running;
    float time = 0;     // the level stopwatch (s)
    int stars = 0;      // win: stars earned
    int coins = 0;      // win: the reward paid
    std::string error;  // Failed: why
    // The one line the program prints: "level=3 result=win time=41.25 stars=3 coins=500",
    // "level=3 result=time-up time=65.00", "... result=crashed ...", "... result=stopped ...".
    std::string line(int level) const;
};

// Watches the frames of a level run started through "Loading": puts the autopilot on the bus
// as soon as the play scene has built it, answers the rate question a win may ask with "no"
// (as a player would press it) so the win goes on, and notes the end of the run: the win
// panel's reward paid, the time-up panel or the crash panel opened.
class LevelAutopilotWatch : public engine::WorldSystem {
  public:
    LevelAutopilotWatch(int level, float throttle) : level_(level), throttle_(throttle) {}
    void end_of_frame() override;
    const LevelRunResult& result() const { return result_; }
    bool ended() const { return result_.outcome != LevelRunResult::Outcome::Running; }
    // Ends a run that has not ended by itself.
    void stop();

  private:
    int level_;
    float throttle_;
    bool seen_play_ = false;  // the play scene was reached
    LevelRunResult result_;
};

// Game seconds a level run is given before it counts as stopped: the level's target time,
// the loading screen before it and the win sequence after it, with room to spare.
float level_run_bound(int level);
