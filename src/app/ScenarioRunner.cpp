/*
 * Runs a scenario script against the live game. The text is split into lines and words, every line
 * is checked by check_command(), and then execute() carries the commands out in order. Commands
 * that take time advance the game through ScenarioRunner::step(), which applies the limits and
 * asks the frame driver for one frame; key and touch commands change the held input state, which
 * the following frames read. A command that fails while running throws a Failure, which run()
 * turns into a message with the line number and an exit status; a game that closes sets stopped_,
 * and the command returns early.
 */
#include "app/ScenarioRunner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/Options.h"
#include "engine/adsim/SimulatedMediator.h"
#include "engine/assets/AssetLimits.h"
#include "frontend/AdOverlay.h"
#include "frontend/DrivingControlsView.h"
#include "frontend/KeyNames.h"
#include "frontend/UiLayout.h"
#include "platform/AdMediator.h"
#include "platform/FileRead.h"
#include "platform/HostOs.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "scenes/PlayAutopilot.h"
#include "scenes/ScriptedDriving.h"

namespace app {
namespace {

// The whole word must be a number, and a finite one: "nan" would get past both the "< 0" and the
// "too long" tests in check_command(), because comparisons with it are false. Exponents are fine,
// "1e2" is 100.
bool parse_float(const std::string& s, float& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}
// A value outside 32 bits, such as 2147483648, fails here instead of wrapping to a negative
// number.
bool parse_int(const std::string& s, int32_t& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}
// Writes the shortest text that reads back as the same float, so 0.1f gives "0.1" and 3600 gives
// "3600". Where the exponent form is shorter it wins: 100000 comes out as "1e+05", and an expect
// line on such a value has to be written that way. to_chars adds no terminating zero, hence the
// length taken from r.ptr.
std::string shortest(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
std::string fixed2(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v == 0 ? 0.0f : v);  // no "-0.00"
    return buf;
}
// `print bus`: the player's bus as its driver sees it, the gear it is in and which way it
// rolls along its heading ("reverse, backward"); under 0.5 m/s it "stands".
std::string bus_state() {
    // Gear and motion are found separately, so a bus rolling back down a slope in a forward gear
    // gives "drive, backward". A bus without a RigidBody keeps a speed of 0 and "stands", and so
    // does one sliding purely sideways, because just the part of the velocity along its heading
    // counts.
    VehicleController* bus = VehicleController::active_player();
    if (!bus) return "none";
    float along = 0;
    if (auto* rb = bus->object().get_component<RigidBody>())
        along = Vec3::dot(rb->velocity(), bus->object().transform().forward());
    const char* motion = along > 0.5f ? "forward" : "stands";
    if (along < -0.5f) motion = "backward";
    return std::string(bus->current_gear() < 0 ? "reverse" : "drive") + ", " + motion;
}
// `print rect PATH`: where a UI element is drawn, window pixels from the top left, rounded.
std::string screen_rect(const SceneObject& obj) {
    // The layout is built afresh for each call, so the answer fits the scene and the screen size
    // of this moment.
    frontend::UiLayout layout;
    layout.build(Screen::width(), Screen::height());
    const frontend::UiElement* e = layout.find(&obj);
    if (!e || !e->rect) return "not shown";
    // The smallest and largest corner values give an upright box around the element even if it is
    // rotated. The box is not clipped to the screen, so an element partly outside can have
    // negative numbers.
    Vec2 lo = e->corners()[0], hi = lo;
    for (Vec2 c : e->corners()) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    auto i = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    return "(" + i(lo.x) + "," + i(lo.y) + ")-(" + i(hi.x) + "," + i(hi.y) + ")";
}
// Splits a line into words. A word in double quotes may hold blanks ("Main Camera"); inside
// quotes \" is a quote and \\ a backslash. A '#' starting a word outside quotes starts a
// comment. False with `error` for an unterminated quote.
bool split_words(const std::string& line, std::vector<std::string>& out, std::string& error) {
    // Turns the line print pos "Main Camera" into three words. Quotes and '#' count just at the
    // start of a word: a#b stays one word. A closing quote ends its word even with no blank after
    // it. On an error, out holds the words read so far.
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            for (; i < line.size(); ++i) {
                // A backslash escapes only a quote or another backslash; before other characters
                // it stays in the word as typed. The length test keeps a backslash at the very end
                // of the line from reading past it.
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[++i];
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i];
                }
            }
            if (!closed) {
                error = "a quote is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        // An empty pair of quotes reaches this point as an empty word and is kept, so it counts as
        // an argument in check_command().
        out.push_back(std::move(word));
    }
    return true;
}
// At 1/60 s a frame this is ten seconds. The frames must follow one another: a single frame in
// which game time moves starts the count again.
constexpr int kStuckFrames = 600;  // frames a wait may see no game time pass before giving up
// Bounds of the values a script may ask for: an hour of game time, of frames, ten minutes of drag.
constexpr float kMaxWaitSeconds = 3600;
// 3600 s times 60 frames a second.
constexpr int32_t kMaxFrames = 216000;
constexpr float kMaxDragSeconds = 600;
constexpr float kMaxDragPixels = 100000;
constexpr size_t kMaxScriptBytes = 16 * 1024 * 1024;

}  // namespace

// The quit request is tested before the frame, so a frame in which the game asks to end still
// counts as run, and the next call is the one that returns false. The step is 1/60 s with or
// without realtime, which changes just how long the program sleeps between frames.
bool HeadlessDriver::step() {
    // The game asked to end (the exit question's yes): no further frame.
    if (Os::host().quit_requested()) return false;
    world_.frame(1.0f / 60.0f);
    if (realtime_) {
        using clock = std::chrono::steady_clock;
        // next_ is the moment the following frame is due. Sleeping until then, rather than for a
        // fixed 1/60 s, takes the time spent on the frame itself into account.
        double now = std::chrono::duration<double>(clock::now().time_since_epoch()).count();
        // The schedule starts at the first paced frame, and starts again after falling more than a
        // quarter of a second behind. A long load is therefore not followed by a burst of unpaced
        // frames, while a small delay is caught up by skipping a few sleeps.
        if (next_ == 0 || next_ < now - 0.25) next_ = now;
        next_ += 1.0 / 60.0;
        if (next_ > now) std::this_thread::sleep_for(std::chrono::duration<double>(next_ - now));
    }
    return true;
}

// Refuses when the command runs, not when the script is checked, so the commands above a
// screenshot line have already done their work by then.
bool HeadlessDriver::screenshot(const std::string&, std::string& error) {
    error =
        "screenshot needs a window: run without --headless (SDL_VIDEODRIVER=offscreen renders "
        "without a screen)";
    return false;
}

ScenarioRunner::ScenarioRunner(engine::World& world, engine::ScriptedInput& input,
                               FrameDriver& driver, std::ostream& out, std::ostream& err)
    : world_(world), input_(input), driver_(driver), out_(out), err_(err) {}

// The folder is remembered for the drive command, which looks up relative files beside the script:
// "runs/a.txt" gives "runs", while a bare "a.txt" gives an empty folder and leaves such files
// relative to the working directory. On a failed read, the lines loaded before stay as they were.
bool ScenarioRunner::load_file(const std::string& path) {
    std::string text, why;
    if (!read_text_file(path, kMaxScriptBytes, text, why)) {
        err_ << "script: " << engine::excerpt(path, 300) << " " << why << "\n";
        return false;
    }
    load_text(text);
    script_dir_ = std::filesystem::path(path).parent_path().string();
    return true;
}

// Blank and comment lines are kept as entries because the index plus one is the line number in
// messages. The carriage return of a Windows line ending is cut off, or it would become part of
// the last word.
void ScenarioRunner::load_text(const std::string& text) {
    lines_.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
    }
}

// Returns the exit status: 0 when the script ran through or the game ended itself, 2 for a
// malformed line, 1 when the game was closed early, and otherwise the status carried by the
// Failure.
int ScenarioRunner::run() {
    // Every line is checked before the first one runs: a malformed script does nothing.
    std::vector<std::vector<std::string>> commands(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string error;
        // A blank or comment line gives no words and must skip check_command(), which reads the
        // first word without asking. The assignment inside the condition keeps the message for the
        // line below.
        if (!split_words(lines_[i], commands[i], error) ||
            (!commands[i].empty() && !(error = check_command(commands[i])).empty())) {
            err_ << "script:" << (i + 1) << ": " << error << std::endl;
            return 2;
        }
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].empty()) continue;
        try {
            execute(commands[i]);
        } catch (const Failure& f) {
            // Flushed first so that what the script printed appears ahead of the error when both
            // streams go to the same place.
            out_.flush();
            err_ << "script:" << (i + 1) << ": " << f.what << std::endl;
            return f.status;
        }
        // The game ending itself (the way home with no menus to go to) is a finished run.
        if (stopped_ && Os::host().quit_requested()) return 0;
        // Commands return quietly when step() reports the end, so the flag has to be examined here
        // after each one; otherwise the remaining commands would run against a closed game.
        if (stopped_) {
            err_ << "script:" << (i + 1) << ": the game was closed before the script ended"
                 << std::endl;
            return 1;
        }
    }
    return 0;
}

// Zero or less means no limit. Seconds are counted from this call, whereas frames_run_ is not
// reset, so frames stepped earlier count towards the frame limit.
void ScenarioRunner::set_limits(int frames, float seconds) {
    frame_limit_ = frames;
    seconds_limit_ = seconds;
    start_time_ = Time::time();
}

// Returns false once the game has closed, and the caller must then leave its command. The limits
// are tested before a frame is run: with a limit of 3, three frames pass and a fourth call throws,
// so a script that needs exactly the limit still succeeds.
bool ScenarioRunner::step() {
    if (stopped_) return false;
    if (frame_limit_ > 0 && frames_run_ >= frame_limit_)
        throw Failure{"stopped at the --frames limit (" + std::to_string(frame_limit_) +
                          ") before the script ended",
                      1};
    // Sixty steps of 1/60 s may add up to slightly less than 1; without the small tolerance, the
    // limit would let one more frame through.
    if (seconds_limit_ > 0 && Time::time() - start_time_ + 1e-5 >= seconds_limit_)
        throw Failure{"stopped at the --seconds limit (" + shortest(seconds_limit_) +
                          ") before the script ended",
                      1};
    ++frames_run_;
    if (!driver_.step()) stopped_ = true;
    return !stopped_;
}

// The shape of a command and the range of its numbers; empty when it can run. What depends on
// the running game (objects, scenes, a window) is checked when the command runs.
std::string ScenarioRunner::check_command(const std::vector<std::string>& w) {
    // The caller guarantees at least one word. A branch that finds nothing wrong falls through to
    // the empty string at the end. execute() relies on what is checked here and parses the numbers
    // again without looking at the result, so a new command needs a branch in both.
    const std::string& cmd = w[0];
    // Gives an empty string when the count is right, so a command with nothing more to check can
    // return it directly; the others call it once they know the count is wrong.
    auto shape = [&](size_t n, const char* usage) {
        return w.size() == n ? std::string() : std::string("expected \"") + usage + "\"";
    };
    auto quoted = [](const std::string& s) { return "\"" + engine::excerpt(s) + "\""; };
    float f = 0;
    int32_t n = 0;
    if (cmd == "wait") {
        if (w.size() != 2) return shape(2, "wait SECONDS");
        if (!parse_float(w[1], f) || f < 0) return "bad number of seconds " + quoted(w[1]);
        if (f > kMaxWaitSeconds)
            return "wait " + quoted(w[1]) + " is too long (at most " + shortest(kMaxWaitSeconds) +
                   " seconds)";
    } else if (cmd == "frames") {
        if (w.size() != 2) return shape(2, "frames N");
        if (!parse_int(w[1], n) || n < 0) return "bad frame count " + quoted(w[1]);
        if (n > kMaxFrames)
            return "frames " + quoted(w[1]) + " is too many (at most " +
                   std::to_string(kMaxFrames) + ")";
    } else if (cmd == "realtime") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off"))
            return "expected \"realtime on\" or \"realtime off\"";
    } else if (cmd == "key") {
        if (w.size() != 3) return shape(3, "key down|up|tap NAME");
        if (w[1] != "down" && w[1] != "up" && w[1] != "tap")
            return "expected \"key down\", \"key up\" or \"key tap\"";
        // execute() dereferences the result of the same lookup without a test, so an unknown name
        // must be stopped here.
        if (!frontend::key_from_name(w[2]))
            return "unknown key " + quoted(w[2]) + " (keys: " + frontend::all_key_names() + ")";
    } else if (cmd == "click") {
        return shape(2, "click PATH");
    } else if (cmd == "hold") {
        if (w.size() != 3) return shape(3, "hold PATH SECONDS");
        if (!parse_float(w[2], f) || f < 0) return "bad number of seconds " + quoted(w[2]);
        if (f > kMaxWaitSeconds)
            return "hold of " + quoted(w[2]) + " seconds is too long (at most " +
                   shortest(kMaxWaitSeconds) + ")";
    } else if (cmd == "drive") {
        return shape(2, "drive FILE");
    } else if (cmd == "autopilot") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off"))
            return "expected \"autopilot on\" or \"autopilot off\"";
    } else if (cmd == "expect") {
        // What stands before the first lone "=" is checked as a print command: "expect int KEY =
        // 5" is tested as "print int KEY". The "=" has to be a word of its own, so "expect
        // scene=Splash" is refused. Nothing after it is allowed and means an empty value.
        auto eq = std::find(w.begin(), w.end(), "=");
        if (eq == w.end() || eq == w.begin() + 1) return "expected \"expect WHAT ... = VALUE\"";
        std::vector<std::string> what(w.begin(), eq);
        what[0] = "print";
        return check_command(what);
    } else if (cmd == "drag") {
        if (w.size() != 4) return shape(4, "drag DX DY SECONDS");
        float dx, dy;
        if (!parse_float(w[1], dx) || !parse_float(w[2], dy)) return "bad drag distance";
        if (std::fabs(dx) > kMaxDragPixels || std::fabs(dy) > kMaxDragPixels)
            return "drag distance too large (at most " + shortest(kMaxDragPixels) + " pixels)";
        if (!parse_float(w[3], f) || f < 0) return "bad number of seconds " + quoted(w[3]);
        if (f > kMaxDragSeconds)
            return "drag of " + quoted(w[3]) + " seconds is too long (at most " +
                   shortest(kMaxDragSeconds) + ")";
    } else if (cmd == "load") {
        return shape(2, "load SCENE");
    } else if (cmd == "set") {
        if (w.size() != 4) return shape(4, "set int|float KEY VALUE");
        if (w[1] == "int") {
            if (!parse_int(w[3], n)) return "bad integer " + quoted(w[3]);
        } else if (w[1] == "float") {
            if (!parse_float(w[3], f)) return "bad number " + quoted(w[3]);
        } else {
            return "expected \"set int\" or \"set float\"";
        }
    } else if (cmd == "print") {
        if (w.size() < 2) return "expected \"print WHAT ...\"";
        const std::string& what = w[1];
        if (what == "scene" || what == "timescale")
            return shape(2, what == "scene" ? "print scene" : "print timescale");
        if (what == "int" || what == "float") return shape(3, "print int|float KEY");
        if (what == "text" || what == "active" || what == "interactable" || what == "pos" ||
            what == "picture")
            return shape(3, "print text|active|interactable|pos|picture PATH");
        if (what == "bus") return shape(2, "print bus");
        if (what == "rect") return shape(3, "print rect PATH");
        return "cannot print " + quoted(what) +
               " (int, float, text, active, interactable, pos, picture, rect, scene, timescale, "
               "bus)";
    } else if (cmd == "screenshot") {
        if (w.size() != 2) return shape(2, "screenshot FILE");
        if (!is_png_name(w[1])) return "a screenshot is a PNG: give a name ending in .png";
    } else {
        return "unknown command " + quoted(cmd);
    }
    return "";
}

// Returns a pointer the world owns, or null. The world's own lookup goes first; the search below
// is the fallback.
SceneObject* ScenarioRunner::object_at(const std::string& path) const {
    if (SceneObject* o = world_.find(path)) return o;
    // Also inactive objects: a script may ask whether something is shown.
    std::string p = path;
    if (!p.empty() && p[0] == '/') p.erase(0, 1);
    // Splits at the first slash, after a leading one was dropped: "/Canvas/Panel/Play" becomes
    // root "Canvas" and rest "Panel/Play".
    auto slash = p.find('/');
    std::string root = p.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : p.substr(slash + 1);
    for (auto& o : world_.objects()) {
        if (o->is_destroyed() || o->name() != root) continue;
        // A bare name matches an object at any depth, the first in the world's order. With a path,
        // the first part must be an object without a parent; if several share that name, the
        // search goes on until one of them has the rest below it.
        if (slash == std::string::npos) return o.get();
        if (o->parent()) continue;
        if (Transform* t = o->transform().find(rest)) return &t->object();
    }
    return nullptr;
}

// Runs one command that check_command() accepted.
void ScenarioRunner::execute(const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    auto object = [&](const std::string& path) {
        SceneObject* o = object_at(path);
        if (!o) fail("no object at \"" + engine::excerpt(path) + "\"");
        return o;
    };
    auto number = [](const std::string& s) {
        float v = 0;
        parse_float(s, v);
        return v;
    };

    if (cmd == "wait") {
        float s = number(w[1]);
        // Kept as double, since the loop compares times for exact equality to see whether the
        // clock moved.
        double start = Time::time(), last = start;
        int stuck = 0;
        // The body runs before the test, so even "wait 0" lets one frame pass. At 1/60 s a frame,
        // "wait 0.5" takes 30; the tolerance in the condition keeps rounding from adding another.
        do {
            if (!step()) return;
            if (Time::time() == last) {
                if (++stuck >= kStuckFrames)
                    fail("game time has stopped (time scale 0); the wait cannot end");
            } else {
                stuck = 0;
                last = Time::time();
            }
        } while (Time::time() - start + 1e-5 < s);
    } else if (cmd == "frames") {
        int32_t n = 0;
        parse_int(w[1], n);
        // Counts frames, not time, so unlike wait it also works while the time scale is 0. "frames
        // 0" does nothing.
        for (int i = 0; i < n; ++i)
            if (!step()) return;
    } else if (cmd == "realtime") {
        driver_.set_realtime(w[1] == "on");
    } else if (cmd == "key") {
        Key k = *frontend::key_from_name(w[2]);
        if (w[1] == "down") {
            // Stays held across the following commands until a "key up" of the same name.
            input_.press(k);
        } else if (w[1] == "up") {
            input_.release(k);
        } else {
            input_.press(k);
            // One frame has to run between press and release, or the game would not see the key at
            // all. The result is ignored on purpose of the next line: the key is let go even if
            // the game closed in that frame.
            step();
            input_.release(k);
        }
    } else if (cmd == "click") {
        SceneObject* o = object(w[1]);
        if (!o->get_component<Button>()) fail("\"" + engine::excerpt(w[1]) + "\" is not a button");
        tap(*o, w[1]);
    } else if (cmd == "hold") {
        SceneObject* o = object(w[1]);
        if (!o->get_component<Button>() && !o->get_component<DrivingControlButton>())
            fail("\"" + engine::excerpt(w[1]) + "\" is neither a button nor a driving control");
        tap(*o, w[1], number(w[2]));
    } else if (cmd == "drag") {
        drag(number(w[1]), number(w[2]), number(w[3]));
    } else if (cmd == "load") {
        if (!world_.scene_exists(w[1])) fail("no scene named \"" + engine::excerpt(w[1]) + "\"");
        world_.request_load(w[1]);
        // The load has merely been requested; running a frame here gives the world a chance to act
        // on it before the next command looks for objects.
        step();
    } else if (cmd == "set") {
        if (w[1] == "int") {
            int32_t v = 0;
            parse_int(w[3], v);
            PrefStore::set_int(w[2], v);
        } else {
            PrefStore::set_float(w[2], number(w[3]));
        }
    } else if (cmd == "print") {
        out_ << describe(w) << std::endl;
    } else if (cmd == "expect") {
        auto eq = std::find(w.begin(), w.end(), "=");
        std::vector<std::string> what(w.begin(), eq);
        std::string want;
        // Words after the "=" are joined by single blanks, so an unquoted value of two words
        // equals the quoted one. A value with several blanks in a row has to be quoted.
        for (auto it = eq + 1; it != w.end(); ++it) want += (want.empty() ? "" : " ") + *it;
        const std::string line = describe(what);
        // describe() writes "WHAT=VALUE", and the cut is at the first "=", so a value that
        // contains that sign itself is compared whole.
        const std::string got = line.substr(line.find('=') + 1);
        if (got != want) {
            out_.flush();
            // Status 1 marks a failed run: the line was well formed, but the game did not do what
            // it expected.
            throw Failure{"expected " + line.substr(0, line.find('=')) + " to be \"" + want +
                              "\", got \"" + got + "\"",
                          1};
        }
    } else if (cmd == "drive") {
        VehicleController* bus = VehicleController::active_player();
        if (!bus) fail("there is no bus to drive");
        std::string file = w[1];
        // A relative file is looked up beside the script: with a script in "runs", "drive
        // turn.txt" reads "runs/turn.txt". An absolute path is used as it stands.
        if (!file.empty() && file[0] != '/' && !script_dir_.empty())
            file = script_dir_ + "/" + file;
        std::vector<DriveCommand> commands;
        std::string error;
        if (!load_drive_commands(file, commands, error)) fail(error);
        // Added after the file has loaded, so a bad file leaves the bus untouched. No frame runs
        // here; the commands that follow supply them. The start time is the present game time,
        // since the script may have been running for a while.
        auto& driver = bus->object().add_component<ScriptedDriver>();
        driver.controller = bus->handle<Component>();
        driver.commands = std::move(commands);
        driver.start_time = Time::time();
    } else if (cmd == "autopilot") {
        std::string error;
        // The 1.0f is the full throttle of the --throttle scale. Taking off an autopilot that is
        // not there is an error, so a script cannot believe it had one.
        if (w[1] == "on" && !attach_play_autopilot(1.0f, error)) fail(error);
        if (w[1] == "off" && !detach_play_autopilot()) fail("the bus has no autopilot to take off");
    } else if (cmd == "screenshot") {
        std::string error;
        if (!driver_.screenshot(w[1], error)) fail(error);
    }
}

// The line `print` writes for these words ("text PATH=VALUE"); they passed check_command().
std::string ScenarioRunner::describe(const std::vector<std::string>& w) {
    auto object = [&](const std::string& path) {
        SceneObject* o = object_at(path);
        if (!o) fail("no object at \"" + engine::excerpt(path) + "\"");
        return o;
    };
    // The value follows the first "=" in the result, a form that the expect command takes apart
    // again, so new kinds of output have to keep it.
    const std::string& what = w[1];
    std::string line;
    if (what == "bus") return "bus=" + bus_state();
    if (what == "scene" || what == "timescale") {
        line = what == "scene" ? "scene=" + world_.scene_name()
                               : "timescale=" + shortest(Time::time_scale());
    } else if (what == "int" || what == "float") {
        line = what + " " + w[2] + "=" +
               (what == "int" ? std::to_string(PrefStore::get_int(w[2]))
                              : shortest(PrefStore::get_float(w[2])));
    } else {
        SceneObject* o = object(w[2]);
        std::string value;
        if (what == "text") {
            auto* t = o->get_component<Text>();
            if (!t) fail("\"" + engine::excerpt(w[2]) + "\" has no text label");
            value = t->text;
        } else if (what == "active") {
            value = o->active_in_hierarchy() ? "true" : "false";
        } else if (what == "interactable") {
            auto* b = o->get_component<Button>();
            if (!b) fail("\"" + engine::excerpt(w[2]) + "\" is not a button");
            value = b->interactable ? "true" : "false";
        } else if (what == "picture") {
            // What the image at PATH shows: its picture's name, or "none" when it is not drawn.
            std::shared_ptr<Texture> texture;
            bool drawn = o->active_in_hierarchy();
            if (auto* raw = o->get_component<RawImage>()) {
                drawn = drawn && raw->enabled;
                texture = raw->texture;
            } else if (auto* image = o->get_component<Image>()) {
                drawn = drawn && image->enabled;
                if (image->sprite) texture = image->sprite->texture;
            } else {
                fail("\"" + engine::excerpt(w[2]) + "\" has no image");
            }
            // Three cases end in "none": an inactive object, a disabled image component, and an
            // image with no texture or sprite.
            value = drawn && texture ? texture->source : "none";
        } else if (what == "rect") {
            value = screen_rect(*o);
        } else {
            // check_command() has let through nothing else, so this last branch is "pos". A new
            // word for print needs its own branch above, or it would print a position.
            Vec3 p = o->transform().position();
            value = "(" + fixed2(p.x) + "," + fixed2(p.y) + "," + fixed2(p.z) + ")";
        }
        line = what + " " + w[2] + "=" + value;
    }
    return line;
}

// A finger (and the primary mouse button with it) goes down at `p`, screen pixels, y up.
void ScenarioRunner::press_finger(int finger, Vec2 p) {
    // Changes just the held state; the game sees it when the caller runs a frame. The caller must
    // also move the touch on from Began after that frame, and lift it in the end. tap() uses
    // finger 0 and drag() finger 1.
    Touch t;
    t.finger_id = finger;
    t.position = p;
    t.phase = TouchPhase::Began;
    input_.held.touches.push_back(t);
    input_.held.mouse[0] = true;
    input_.held.mouse_position = p;
}

// Where a player's finger would press the button or driving control `obj`: the centre of what
// the screen shows of it. A target a player could not press there is a script error that says
// why, so that a script that passes shows what a player can do.
Vec2 ScenarioRunner::press_point(SceneObject& obj, const std::string& path) const {
    // The checks go from the object itself to its place on the screen and then to what lies over
    // it, so the message names the nearest cause. The result is in screen pixels with y down, the
    // layout's direction and not that of touches.
    const std::string name = "\"" + engine::excerpt(path) + "\"";
    if (!obj.active_in_hierarchy()) fail(name + " is hidden (inactive): a player cannot press it");
    auto* button = obj.get_component<Button>();
    auto* control = obj.get_component<DrivingControlButton>();
    if (button && !button->interactable) fail(name + " is not interactable");
    frontend::UiLayout layout;
    const int sw = Screen::width(), sh = Screen::height();
    layout.build(sw, sh);
    std::optional<Vec2> centre;  // screen pixels, y down
    std::vector<frontend::ControlZone> zones;
    if (control) {
        // An on-screen driving control: where the front end shows it in this control mode.
        zones = frontend::DrivingControlsView::zones(sw, sh, layout);
        for (const frontend::ControlZone& z : zones)
            if (z.button == control) centre = z.centre;
        if (!centre)
            fail(name +
                 " is not shown (the driving controls are hidden, or this steering mode has no "
                 "such control)");
    } else if (const frontend::UiElement* e = layout.find(&obj); e && e->rect) {
        auto c = e->corners();
        // The midpoint of two opposite corners is the centre for a rotated element too.
        centre = (c[0] + c[2]) * 0.5f;
    } else {
        fail(name + " is not shown on a canvas");
    }
    const Vec2 p = *centre;
    auto at = [&] { return " at (" + fixed2(p.x) + ", " + fixed2(p.y) + ")"; };
    if (!(p.x >= 0 && p.x < sw && p.y >= 0 && p.y < sh))
        fail(name + " is off screen: its centre is" + at() + ", outside the " + std::to_string(sw) +
             "x" + std::to_string(sh) + " screen");
    // The cast gives null if another kind of mediator is in use; then just the overlay's own state
    // counts.
    auto* ads = dynamic_cast<engine::SimulatedMediator*>(&Ads::mediator());
    if (frontend::AdOverlay::visible() || (ads && ads->showing_full_screen()))
        fail(name + " is covered by a full-screen ad");
    // What a press there reaches, as the pointer system decides it.
    const frontend::UiElement* top = layout.hit(p);
    bool reached = false;
    // For a button, the pointer system's answer must be this very button. A driving control is
    // reached only where no UI element lies on top, and then the first zone containing the point
    // decides, so a control overlapped by an earlier zone counts as not reached.
    if (button) {
        reached = layout.button_at(p) == button;
    } else if (!top) {
        for (const frontend::ControlZone& z : zones)
            if (z.contains(p)) {
                reached = z.button == control;
                break;
            }
    }
    if (!reached) {
        // With no element there, or the object itself on top, nothing can be named as covering it,
        // and the general message below is used.
        if (top && top->object != &obj)
            fail(name + " is covered by \"" + engine::excerpt(top->object->path()) + "\"" + at());
        fail(name + " takes no press" + at() + " (nothing of it there reacts to a finger)");
    }
    return p;
}

void ScenarioRunner::tap(SceneObject& obj, const std::string& path, float hold_seconds) {
    // Found once, before the finger goes down: the touch stays at this point even if the element
    // moves during the hold.
    const Vec2 centre = press_point(obj, path);
    const int sh = Screen::height();
    // The layout counts y from the top and touches from the bottom: on a screen 720 high, y 100
    // becomes 620.
    Vec2 p{centre.x, static_cast<float>(sh) - centre.y};  // touches are y up
    press_finger(0, p);
    // Lifted (a completed press: a click), or cancelled (no click).
    auto release = [&](TouchPhase phase) {
        // Sets the phase of finger 0 and leaves other touches alone. It runs no frame, so the
        // caller has to step once for the game to see the finger lifted.
        for (auto& h : input_.held.touches)
            if (h.finger_id == 0) h.phase = phase;
        input_.held.mouse[0] = false;
    };
    if (!step()) return;
    // Began is valid for one frame; left as it was, the following frames would look like new
    // presses.
    for (auto& h : input_.held.touches)
        if (h.finger_id == 0) h.phase = TouchPhase::Stationary;
    // Held for game time, bounded as a wait is: with time stopped the hold could never end.
    const double held_from = Time::time();
    double last = held_from;
    int stuck = 0;
    // A hold of 0 skips this loop, leaving one frame with the finger down and one with it lifted.
    // Time is counted from after the first frame, so at 1/60 s a frame a hold of 0.5 s adds 30
    // frames between the two.
    while (Time::time() - held_from + 1e-5 < hold_seconds) {
        if (!step()) return;
        if (Time::time() != last) {
            stuck = 0;
            last = Time::time();
        } else if (++stuck >= kStuckFrames) {
            // Cancelled rather than ended, so that giving up does not click the button; the extra
            // frame delivers that before the command fails.
            release(TouchPhase::Canceled);
            step();
            fail("game time has stopped (time scale 0); the hold cannot end");
        }
    }
    release(TouchPhase::Ended);
    step();
}

// Moves a finger from the middle of the screen by dx and dy pixels, y up as touches are. Unlike
// tap(), it does not ask what lies under the finger.
void ScenarioRunner::drag(float dx, float dy, float seconds) {
    Vec2 start{Screen::width() / 2.0f, Screen::height() / 2.0f};
    press_finger(1, start);
    if (!step()) return;
    // Unscaled time keeps running when the time scale is 0, so a drag also works in a paused game
    // and needs no count of stuck frames.
    double t0 = Time::unscaled_time();
    Vec2 last = start;
    bool done = false;
    while (!done) {
        // Adds the length of the frame about to run, so the finger is placed where it should be at
        // that frame's end. At 1/60 s a frame, a drag of 0.5 s starts with a share of 1/30 and
        // makes 30 moves. With 0 seconds the whole distance is covered in one move.
        double u = seconds > 0 ? (Time::unscaled_time() + 1.0 / 60 - t0) / seconds : 1.0;
        // Setting the share to exactly 1 makes the last position the full distance, whatever the
        // rounding; the tolerance avoids one more move for a share that falls just short.
        if (u >= 1 - 1e-6) {
            u = 1;
            done = true;
        }
        Vec2 p = start + Vec2{dx, dy} * static_cast<float>(u);
        for (auto& h : input_.held.touches)
            if (h.finger_id == 1) {
                h.position = p;
                // The step since the previous frame, not since the start, so the deltas add up to
                // the whole drag.
                h.delta_position = p - last;
                h.phase = TouchPhase::Moved;
            }
        input_.held.mouse_position = p;
        last = p;
        if (!step()) return;
    }
    // Lifted at the last position, in a frame of its own after the final move.
    for (auto& h : input_.held.touches)
        if (h.finger_id == 1) h.phase = TouchPhase::Ended;
    input_.held.mouse[0] = false;
    step();
}

}  // namespace app
