#pragma once
// Runs a plain-text scenario against a running world, one command a line, '#' starts a comment:
//   wait SECONDS            frames run until that much game time has passed
//   frames N                runs N frames
//   realtime on|off         pace frames in real time (headless runs flat out unless on)
//   key down|up|tap NAME    holds, releases, or presses for one frame a key ("W", "Escape", ...)
//   click PATH              a tap (press, then release) at the centre of the button at PATH,
//                           through the same hit testing as a player's tap
//   hold PATH SECONDS       a press on a button or an on-screen driving control
//                           ("DrivingControls/Gas") held for that much game time, then released;
//                           with game time stopped it gives up as a wait does
//                           A click or hold on what a player could not press there (hidden,
//                           not interactable, off screen, covered by another element or a
//                           full-screen ad) is a script error naming the path.
//   drag DX DY SECONDS      one finger from the screen centre, DX DY pixels (y up), real time
//   load SCENE              loads a scene (it replaces the current one after this frame)
//   set int|float KEY VALUE writes the store
//   print int|float KEY, print text|active|interactable|pos|picture PATH, print
//                           scene|timescale: one line NAME=VALUE on the output ("picture":
//                           the name of what the image shows, "none" when it is not drawn)
//   print rect PATH         where the UI element is drawn, "(x0,y0)-(x1,y1)" window pixels
//   print bus               the player's bus: its gear and which way it rolls ("drive,
//                           forward", "reverse, backward", "drive, stands")
//   expect WHAT ... = VALUE what `print WHAT ...` would print must have VALUE after its "=";
//                           otherwise the script stops with both values and status 1
//   drive FILE              the player's bus follows a file of timed gas/brake/steer/gear
//                           commands (as --inputs takes), its times counted from now; a
//                           relative FILE is found next to the script
//   autopilot on|off        the autopilot takes the level run's bus along the level's centre
//                           line at full throttle (through the same pedals and steering as
//                           the player's), or gives it back with the pedals released
//   screenshot FILE.png     saves the next frame as a PNG (needs a window or offscreen)
// A word with blanks goes in double quotes (click "Main Camera"; \" and \\ inside quotes).
// Every line is checked before the first runs: an unknown or malformed command, or a number
// out of range (wait up to 3600 s, frames up to 216000, drag up to 600 s and 100000 pixels),
// stops the script before it starts with "script:LINE: what is wrong" on the error stream and
// status 2. A path or scene that does not exist, or a target a player could not press, stops it
// when reached, also with status 2.
// Frame and time limits (set_limits) stop it with status 1; a finished script gives 0.
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/runtime/ScriptedInput.h"
#include "engine/runtime/World.h"

namespace app {

// How the runner advances the game: the app supplies one for the window and one for headless.
class FrameDriver {
  public:
    virtual ~FrameDriver() = default;
    // Runs one frame; false when the game is to stop (the window was closed).
    virtual bool step() = 0;
    // Saves the next frame as a PNG; false with `error` when it cannot (no window).
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    virtual void set_realtime(bool on) { (void)on; }
};

// Steps the world at exactly 1/60 s a frame, optionally paced in real time.
class HeadlessDriver : public FrameDriver {
  public:
    explicit HeadlessDriver(engine::World& world) : world_(world) {}
    bool step() override;
    bool screenshot(const std::string& path, std::string& error) override;
    void set_realtime(bool on) override { realtime_ = on; }

  private:
    engine::World& world_;
    bool realtime_ = false;
    double next_ = 0;
};

class ScenarioRunner {
  public:
    ScenarioRunner(engine::World& world, engine::ScriptedInput& input, FrameDriver& driver,
                   std::ostream& out, std::ostream& err);
    // Reads the script; false with a message on the error stream when the file cannot be read.
    bool load_file(const std::string& path);
    void load_text(const std::string& text);
    // Bounds the run to `frames` frames and `seconds` of game time from now (<= 0: none).
    void set_limits(int frames, float seconds);
    // Runs every line; returns the exit status (0 done, 2 script error, 1 stopped early).
    int run();

  private:
    struct Failure {
        std::string what;
        int status = 2;  // 2 a bad script, 1 an expectation not met
    };
    static std::string check_command(const std::vector<std::string>& words);
    void execute(const std::vector<std::string>& words);
    // The line `print` writes for these words ("text PATH=VALUE").
    std::string describe(const std::vector<std::string>& words);
    bool step();
    SceneObject* object_at(const std::string& path) const;
    // The screen point (pixels, y down) a press on the button or driving control `obj` takes;
    // a script error when a player could not press it there (hidden, not interactable, off
    // screen, or covered by another element or a full-screen ad).
    Vec2 press_point(SceneObject& obj, const std::string& path) const;
    // A press at the centre of the button or driving control at `path`, held for that much
    // game time, then released.
    void tap(SceneObject& obj, const std::string& path, float hold_seconds = 0);
    void drag(float dx, float dy, float seconds);
    void press_finger(int finger, Vec2 p);
    [[noreturn]] void fail(const std::string& what) const { throw Failure{what}; }

    engine::World& world_;
    engine::ScriptedInput& input_;
    FrameDriver& driver_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<std::string> lines_;
    std::string script_dir_;  // the folder of the script file, for the files it names
    bool stopped_ = false;
    int frame_limit_ = 0, frames_run_ = 0;
    float seconds_limit_ = 0;
    double start_time_ = 0;
};

}  // namespace app
