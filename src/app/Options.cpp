/*
 * Turns the command line into an Options struct and holds the help text. parse_options() works in
 * two stages: a loop over argv stores each value and checks it on its own, then a run of checks
 * looks at the finished struct for options that contradict each other, so the order in which
 * options were typed does not matter there. The first problem found ends the parse with one line
 * in the error string, and the struct may by then be partly filled. Files and folders are just
 * probed here; their contents are left to whoever loads them.
 */
#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/assets/AssetLimits.h"
#include "progress/ProgressKeys.h"

namespace app {
namespace {
// from_chars stops at the first character that is not part of the number, so the end pointer has
// to reach the end of the string: "12" passes, while "12x", " 12" and "+12" fail. A number too
// large for an int gives an error code instead of wrapping. After a failure v may still have been
// written ("12x" stores 12), so callers must go by the result.
bool to_int(const std::string& s, int& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// from_chars also reads "inf" and "nan", which is why the result must be finite: a NaN compares
// false with everything and would slip through range checks such as "<= 0" or "> 1".
bool to_float(const std::string& s, float& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}
// A value or path as a message shows it: shortened, control bytes escaped.
std::string shown(const std::string& value) { return engine::excerpt(value); }
std::string shown_path(const std::string& path) { return engine::excerpt(path, 300); }
// The regular-file test comes first because on Linux fopen can open a folder for reading. The
// error_code form makes a bad path count as false instead of throwing. The open then tests the
// permission; the file is closed again at once, so the later reader must still handle a failure of
// its own.
bool readable_file(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
}  // namespace

// Five characters is the shortest name that fits, one before the extension: "a.png" passes, ".png"
// alone does not.
bool is_png_name(const std::string& path) {
    if (path.size() < 5) return false;
    std::string ext = path.substr(path.size() - 4);
    // tolower takes an unsigned char value or EOF; without the inner cast, a byte above 127 in a
    // UTF-8 name would be negative where char is signed, which is undefined behaviour.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// A raw string, so the backslashes in the scripts section reach the reader as typed. The limits
// quoted in it are plain text: the level range comes from ProgressKeys::kLevelCount and the wait,
// frames, drag and script size bounds from the constants in ScenarioRunner.cpp, so a change there
// needs the same change here.
std::string usage() {
    return R"(Usage: bus_stunt [options]

Starts the game in a window (1280x720, F11 fullscreen, F3 frame statistics) on
the menu screen "Splash".

Options:
  --help                 show this text and exit
  --headless             run the same frame loop without a window, 1/60 s a frame; in the
                         sandbox, without --inputs or --script the bus drives at full gas
  --screenshot FILE.png  render, then save the last frame as a PNG and exit
                         (with --frames N: after N frames; default 60)
  --frames N             stop after N frames (a fixed 1/60 s step each, so runs repeat);
                         also bounds a script
  --frame-stats          print the median and 99th-percentile frame time at exit (in a
                         window also the wall clock when the first frame was presented)
  --level N              straight into level N (1 to 45), skipping the menus: stored as
                         the menus store it, then through "Loading" into "PlayArea"
  --endless              straight into an endless run the same way
  --drive ASSET          the driving sandbox on a track ("Maps/Level_3") or on the endless
                         sections ("Endless/0" to "Endless/6")
  --bus N                the bus, "Bus/Bus_N": stored as the selected bus for a run
                         (--level, --endless); the sandbox's bus (default 0)
  --inputs FILE          timed gas/brake/steer/gear commands for the sandbox
  --autopilot            the autopilot drives the bus along the track's centre line
                         (not in the endless run). With --level N it plays the real
                         run; headless it prints
                         "level=N result=win time=S stars=K coins=C" when the win is
                         paid (or result=time-up, result=crashed; result=stopped when
                         the run neither ends nor is won in time) and exits. In the
                         sandbox (--drive), headless, the run ends at the finish
                         trigger with "autopilot result=finish|stopped time=S distance=M"
  --throttle T           how hard the autopilot drives: gas and share of top
                         speed, above 0 up to 1 (default 1)
  --seconds N            stop after N seconds of game time; also bounds a script
  --data-dir DIR         where saved progress lives (default $XDG_DATA_HOME/bus-stunt).
                         One copy of the game runs on it at a time (it holds
                         DIR/prefs.lock; a second copy says so and exits). Where progress
                         cannot be saved (a read-only folder, a full disk, a store locked
                         by another program), a headless run does not start and a window
                         says so on screen; either way the status is 1
  --assets DIR           read the game data from DIR instead of the built-in assets/
  --settings FILE        settings file to use instead of the built-in settings
  --script FILE          run a scenario script (see below), then exit; the bus takes its
                         keys from the script (key down W), not full gas
  --size WxH             window size (default 1280x720)
  --fullscreen           start in desktop fullscreen
  --no-vsync             do not wait for the display between frames

Options that cannot work together are refused (status 2): a run (--level, --endless)
with --drive or --inputs, --endless with --autopilot, --throttle without --autopilot,
--bus in the menus, --screenshot with --script, the window's options with --headless;
and with --headless, the level autopilot with --frames, --seconds or --frame-stats, and
a script with --frame-stats.

Menus: click or tap a button; or move between buttons with the arrow keys or
Tab (Shift+Tab back) and press Enter; Escape on the splash screen asks to quit.
Game controllers: D-pad moves between buttons, A presses, B is back.
Driving: W/Up gas, S/Down brake, A/D or Left/Right steer, R reverse gear,
P pause, Escape back, F3 statistics, F11 fullscreen. Game controllers:
triggers gas and brake, left stick steers, Start pauses, B is back.

Scenario scripts, one command a line ('#' comments):
  wait SECONDS | frames N | realtime on|off
  key down|up|tap NAME | click PATH | hold PATH SECONDS | drag DX DY SECONDS
  load SCENE | set int|float KEY VALUE | drive INPUTS-FILE
  print int|float KEY | print text|active|interactable|pos|picture|rect PATH
  print scene|timescale|bus
  expect <what print takes> = VALUE | screenshot FILE.png
A word with spaces goes in double quotes: print pos "Main Camera" (\" and \\ inside).
A script or inputs file holds at most 16 MiB, a settings file 1 MiB.
wait takes up to 3600 s, frames up to 216000, drag up to 600 s and 100000 pixels.
A bad line stops the script with "script:LINE: ..." and exit status 2; so do a click
or hold on what a player could not press then (hidden, not interactable, off screen,
covered by another element or a full-screen ad), and a wait or hold that cannot end
because game time has stopped.

Exit status: 0 success; 1 a failed load or run (a file that does not load, a screenshot that
cannot be written, progress that cannot be saved, another copy on the data folder, a script cut
short); 2 a bad command line, script or inputs file.

Without a display, use --headless, or SDL_VIDEODRIVER=offscreen to render off screen.
)";
}

// Starts at 1 because argv[0] is the program. An option given twice keeps the later value. --help
// just sets a flag, so the rest of the line is still checked and can still fail.
bool parse_options(int argc, const char* const* argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. Whatever follows is taken, even another option: "--frames
        // --headless" hands "--headless" to the number check, which refuses it.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            // The checks further down read an empty string as "option not given". Without this
            // test, --script with an unset shell variable in quotes would be ignored and the game
            // would start as if nothing had been asked.
            if (v.empty()) {
                error = a + " needs a value, not an empty one";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frame-stats") {
            o.frame_stats = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
            if (!is_png_name(o.screenshot)) {
                error = "--screenshot writes a PNG: give a name ending in .png, not \"" +
                        shown(o.screenshot) + "\"";
                return false;
            }
        } else if (a == "--frames") {
            if (!value(v)) return false;
            // Zero is refused along with negative numbers, because Options uses a negative count
            // for "no limit" and a run of no frames would have nothing to show.
            if (!to_int(v, o.frames) || o.frames < 1) {
                error = "--frames needs a whole number above 0, not \"" + shown(v) + "\"";
                return false;
            }
        } else if (a == "--drive") {
            // The track name is stored unchecked; whether it exists is a question for
            // check_choices(), which looks into the game data. The flag is needed because track
            // has a default and so cannot show whether --drive was given.
            if (!value(o.track)) return false;
            o.drive = true;
        } else if (a == "--level") {
            if (!value(v)) return false;
            // Levels count from 1, which leaves 0 free to mean "no level given"; the tests for
            // o.level > 0 below depend on that.
            if (!to_int(v, o.level) || o.level < 1 || o.level > ProgressKeys::kLevelCount) {
                error = "--level needs a level number from 1 to " +
                        std::to_string(ProgressKeys::kLevelCount) + ", not \"" + shown(v) + "\"";
                return false;
            }
        } else if (a == "--endless") {
            o.endless = true;
        } else if (a == "--bus") {
            if (!value(v)) return false;
            // Just the lower bound is known here; check_choices() tells whether such a bus exists.
            if (!to_int(v, o.bus) || o.bus < 0) {
                error = "--bus needs a bus number (0, 1, ...), not \"" + shown(v) + "\"";
                return false;
            }
            // Bus 0 is both a valid choice and the default, so the number alone cannot tell
            // whether the player chose it.
            o.bus_given = true;
        } else if (a == "--inputs") {
            if (!value(o.inputs)) return false;
            if (!readable_file(o.inputs)) {
                error =
                    "the inputs file " + shown_path(o.inputs) + " does not exist or cannot be read";
                return false;
            }
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--throttle") {
            if (!value(v)) return false;
            // The lower bound is open and the upper one closed: 0 is refused, 0.01 and 1 are
            // accepted.
            if (!to_float(v, o.throttle) || o.throttle <= 0 || o.throttle > 1) {
                error = "--throttle needs a number above 0 up to 1, not \"" + shown(v) + "\"";
                return false;
            }
            o.throttle_given = true;
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            if (!to_float(v, o.seconds) || o.seconds <= 0) {
                error = "--seconds needs a number above 0, not \"" + shown(v) + "\"";
                return false;
            }
        } else if (a == "--data-dir") {
            if (!value(o.data_dir)) return false;
        } else if (a == "--assets") {
            if (!value(o.assets)) return false;
            std::error_code ec;
            // With the error_code form a folder that cannot be examined gives false as well, and
            // is reported like a missing one.
            if (!std::filesystem::is_directory(o.assets, ec)) {
                error = "the game data folder " + shown_path(o.assets) + " does not exist";
                return false;
            }
        } else if (a == "--settings") {
            if (!value(o.settings)) return false;
            if (!readable_file(o.settings)) {
                error = "the settings file " + shown_path(o.settings) +
                        " does not exist or cannot be read";
                return false;
            }
        } else if (a == "--script") {
            if (!value(o.script)) return false;
            if (!readable_file(o.script)) {
                error = "the script " + shown_path(o.script) + " does not exist or cannot be read";
                return false;
            }
        } else if (a == "--size") {
            if (!value(v)) return false;
            // The text is split at the first small "x": "1280x720" gives 1280 and 720. In
            // "1280x720x2" the second half is "720x2", which to_int() refuses, and "x720" fails on
            // its empty first half. A missing "x" must be tested first, since npos + 1 wraps round
            // to 0 and would read the whole text as the height.
            auto x = v.find('x');
            if (x == std::string::npos || !to_int(v.substr(0, x), o.width) ||
                !to_int(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64) {
                error = "--size needs WIDTHxHEIGHT, e.g. 1280x720, not \"" + shown(v) + "\"";
                return false;
            }
            o.size_given = true;
        } else {
            error = "unknown option \"" + shown(a) + "\" (see --help)";
            return false;
        }
    }
    // From here on the whole line has been read. The checks run in order and the first that fails
    // supplies the message.
    if (o.headless && !o.screenshot.empty()) {
        error = "--screenshot needs a window; instead of --headless use SDL_VIDEODRIVER=offscreen";
        return false;
    }
    // Applies to a level run alone: in the sandbox, --autopilot with --script gets past this
    // check.
    if (o.autopilot && o.level > 0 && !o.script.empty()) {
        error =
            "--autopilot and --script both drive the level's bus; in the script, "
            "\"autopilot on\" hands it to the autopilot";
        return false;
    }
    if (o.autopilot && !o.inputs.empty()) {
        error = "--autopilot and --inputs both drive the bus; give one of them";
        return false;
    }
    // Has to come before the checks on runs below, whose messages name either --endless or --level
    // and assume that one of them was given, not both.
    if (o.level > 0 && o.endless) {
        error = "--level and --endless cannot be given together";
        return false;
    }
    // Combinations that would quietly do something else than they say.
    const bool run = o.level > 0 || o.endless;
    // Three ways lead into the sandbox: --drive, an inputs file, or the autopilot with no run to
    // drive. So "--bus 2 --inputs FILE" is accepted without --drive, while "--bus 2" alone means
    // the menus and is refused below.
    const bool sandbox = o.drive || !o.inputs.empty() || (o.autopilot && !run);
    const bool level_pilot = o.autopilot && o.level > 0;
    // Stores the message and yields false, so that a check can report and leave in a single
    // return.
    auto refuse = [&](const std::string& why) {
        error = why;
        return false;
    };
    if (run && o.drive)
        return refuse(std::string("--drive opens the driving sandbox and ") +
                      (o.endless ? "--endless" : "--level") + " starts a run: give one of them");
    if (run && !o.inputs.empty())
        return refuse(
            "--inputs drives the sandbox (--drive), not a run: a run is driven by the "
            "keys, a script or, in a level, --autopilot");
    if (o.endless && o.autopilot)
        return refuse(
            "--autopilot drives a level run (--level N) or the sandbox (--drive), not "
            "the endless run");
    if (o.throttle_given && !o.autopilot)
        return refuse("--throttle says how hard the autopilot drives: give --autopilot with it");
    if (o.bus_given && !run && !sandbox)
        return refuse(
            "--bus chooses the bus of a run (--level, --endless) or of the sandbox "
            "(--drive); in the menus the garage chooses it");
    if (!o.screenshot.empty() && !o.script.empty())
        return refuse(
            "--screenshot and --script cannot be given together: in the script, "
            "\"screenshot FILE.png\" takes the picture");
    // Tests size_given rather than the numbers, so "--size 1280x720" is refused too although it
    // equals the default. When several window options are given, the message names the first of
    // size, fullscreen and vsync.
    if (o.headless && (o.size_given || o.fullscreen || !o.vsync))
        return refuse(std::string(o.size_given   ? "--size"
                                  : o.fullscreen ? "--fullscreen"
                                                 : "--no-vsync") +
                      " sets up the window, and --headless has none");
    if (o.headless && o.frame_stats && (!o.script.empty() || level_pilot))
        return refuse(
            "--frame-stats with --headless measures a plain run, not a script or the "
            "level autopilot (in a window it measures those too)");
    if (o.headless && level_pilot && (o.frames > 0 || o.seconds > 0))
        return refuse(
            "the headless level autopilot ends with the run (or when it has run far "
            "too long): it takes no --frames or --seconds");
    // Fills in the default after the checks, so that they see just what the player typed. An
    // explicit --frames is kept; otherwise 60 frames of 1/60 s make one second of game time before
    // the picture.
    if (!o.screenshot.empty() && o.frames < 0) o.frames = 60;
    return true;
}

}  // namespace app
