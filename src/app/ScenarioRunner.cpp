#include "app/ScenarioRunner.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "frontend/KeyNames.h"
#include "frontend/UiLayout.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "platform/Ui.h"

namespace app {
namespace {

bool parse_float(const std::string& s, float& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}
bool parse_int(const std::string& s, int32_t& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}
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
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}
// Drops a comment: '#' at the start of the line or after a blank.
std::string strip_comment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}
constexpr int kStuckFrames = 600;  // frames a wait may see no game time pass before giving up

}  // namespace

bool HeadlessDriver::step() {
    world_.frame(1.0f / 60.0f);
    if (realtime_) {
        using clock = std::chrono::steady_clock;
        double now = std::chrono::duration<double>(clock::now().time_since_epoch()).count();
        if (next_ == 0 || next_ < now - 0.25) next_ = now;
        next_ += 1.0 / 60.0;
        if (next_ > now) std::this_thread::sleep_for(std::chrono::duration<double>(next_ - now));
    }
    return true;
}

bool HeadlessDriver::screenshot(const std::string&, std::string& error) {
    error = "screenshot needs a window: run without --headless (SDL_VIDEODRIVER=offscreen renders "
            "without a screen)";
    return false;
}

ScenarioRunner::ScenarioRunner(engine::World& world, engine::ScriptedInput& input,
                               FrameDriver& driver, std::ostream& out, std::ostream& err)
    : world_(world), input_(input), driver_(driver), out_(out), err_(err) {}

bool ScenarioRunner::load_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        err_ << "script: cannot read " << path << "\n";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    load_text(ss.str());
    return true;
}

void ScenarioRunner::load_text(const std::string& text) {
    lines_.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
    }
}

int ScenarioRunner::run() {
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::vector<std::string> words = split_words(strip_comment(lines_[i]));
        if (words.empty()) continue;
        try {
            execute(words);
        } catch (const Failure& f) {
            out_.flush();
            err_ << "script:" << (i + 1) << ": " << f.what << std::endl;
            return 2;
        }
        if (stopped_) {
            err_ << "script:" << (i + 1) << ": the game was closed before the script ended" << std::endl;
            return 1;
        }
    }
    return 0;
}

bool ScenarioRunner::step() {
    if (stopped_) return false;
    if (!driver_.step()) stopped_ = true;
    return !stopped_;
}

SceneObject* ScenarioRunner::object_at(const std::string& path) const {
    if (SceneObject* o = world_.find(path)) return o;
    // Also inactive objects: a script may ask whether something is shown.
    std::string p = path;
    if (!p.empty() && p[0] == '/') p.erase(0, 1);
    auto slash = p.find('/');
    std::string root = p.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : p.substr(slash + 1);
    for (auto& o : world_.objects()) {
        if (o->is_destroyed() || o->name() != root) continue;
        if (slash == std::string::npos) return o.get();
        if (o->parent()) continue;
        if (Transform* t = o->transform().find(rest)) return &t->object();
    }
    return nullptr;
}

void ScenarioRunner::execute(const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    auto need = [&](size_t n, const char* usage) {
        if (w.size() != n) fail(std::string("expected \"") + usage + "\"");
    };
    auto object = [&](const std::string& path) {
        SceneObject* o = object_at(path);
        if (!o) fail("no object at \"" + path + "\"");
        return o;
    };

    if (cmd == "wait") {
        need(2, "wait SECONDS");
        float s;
        if (!parse_float(w[1], s) || s < 0) fail("bad number of seconds \"" + w[1] + "\"");
        double start = Time::time(), last = start;
        int stuck = 0;
        do {
            if (!step()) return;
            if (Time::time() == last) {
                if (++stuck >= kStuckFrames) fail("game time has stopped (time scale 0); the wait cannot end");
            } else {
                stuck = 0;
                last = Time::time();
            }
        } while (Time::time() - start + 1e-5 < s);
    } else if (cmd == "frames") {
        need(2, "frames N");
        int32_t n;
        if (!parse_int(w[1], n) || n < 0) fail("bad frame count \"" + w[1] + "\"");
        for (int i = 0; i < n; ++i)
            if (!step()) return;
    } else if (cmd == "realtime") {
        need(2, "realtime on|off");
        if (w[1] != "on" && w[1] != "off") fail("expected \"realtime on\" or \"realtime off\"");
        driver_.set_realtime(w[1] == "on");
    } else if (cmd == "key") {
        need(3, "key down|up|tap NAME");
        auto k = frontend::key_from_name(w[2]);
        if (!k) fail("unknown key \"" + w[2] + "\" (keys: " + frontend::all_key_names() + ")");
        if (w[1] == "down") {
            input_.press(*k);
        } else if (w[1] == "up") {
            input_.release(*k);
        } else if (w[1] == "tap") {
            input_.press(*k);
            step();
            input_.release(*k);
        } else {
            fail("expected \"key down\", \"key up\" or \"key tap\"");
        }
    } else if (cmd == "click") {
        need(2, "click PATH");
        SceneObject* o = object(w[1]);
        if (!o->get_component<Button>()) fail("\"" + w[1] + "\" is not a button");
        tap(*o, w[1]);
    } else if (cmd == "drag") {
        need(4, "drag DX DY SECONDS");
        float dx, dy, s;
        if (!parse_float(w[1], dx) || !parse_float(w[2], dy)) fail("bad drag distance");
        if (!parse_float(w[3], s) || s < 0) fail("bad number of seconds \"" + w[3] + "\"");
        drag(dx, dy, s);
    } else if (cmd == "load") {
        need(2, "load SCENE");
        if (!world_.scene_exists(w[1])) fail("no scene named \"" + w[1] + "\"");
        world_.request_load(w[1]);
        step();
    } else if (cmd == "set") {
        need(4, "set int|float KEY VALUE");
        if (w[1] == "int") {
            int32_t v;
            if (!parse_int(w[3], v)) fail("bad integer \"" + w[3] + "\"");
            PrefStore::set_int(w[2], v);
        } else if (w[1] == "float") {
            float v;
            if (!parse_float(w[3], v)) fail("bad number \"" + w[3] + "\"");
            PrefStore::set_float(w[2], v);
        } else {
            fail("expected \"set int\" or \"set float\"");
        }
    } else if (cmd == "print") {
        if (w.size() < 2) fail("expected \"print WHAT ...\"");
        const std::string& what = w[1];
        std::string line;
        if (what == "scene" || what == "timescale") {
            need(2, what == "scene" ? "print scene" : "print timescale");
            line = what == "scene" ? "scene=" + world_.scene_name() : "timescale=" + shortest(Time::time_scale());
        } else if (what == "int" || what == "float") {
            need(3, "print int|float KEY");
            line = what + " " + w[2] + "=" +
                   (what == "int" ? std::to_string(PrefStore::get_int(w[2])) : shortest(PrefStore::get_float(w[2])));
        } else if (what == "text" || what == "active" || what == "interactable" || what == "pos") {
            need(3, "print text|active|interactable|pos PATH");
            SceneObject* o = object(w[2]);
            std::string value;
            if (what == "text") {
                auto* t = o->get_component<Text>();
                if (!t) fail("\"" + w[2] + "\" has no text label");
                value = t->text;
            } else if (what == "active") {
                value = o->active_in_hierarchy() ? "true" : "false";
            } else if (what == "interactable") {
                auto* b = o->get_component<Button>();
                if (!b) fail("\"" + w[2] + "\" is not a button");
                value = b->interactable ? "true" : "false";
            } else {
                Vec3 p = o->transform().position();
                value = "(" + fixed2(p.x) + "," + fixed2(p.y) + "," + fixed2(p.z) + ")";
            }
            line = what + " " + w[2] + "=" + value;
        } else {
            fail("cannot print \"" + what + "\" (int, float, text, active, interactable, pos, scene, timescale)");
        }
        out_ << line << std::endl;
    } else if (cmd == "screenshot") {
        need(2, "screenshot FILE");
        std::string error;
        if (!driver_.screenshot(w[1], error)) fail(error);
    } else {
        fail("unknown command \"" + cmd + "\"");
    }
}

// A finger (and the primary mouse button with it) goes down at `p`, screen pixels, y up.
void ScenarioRunner::press_finger(int finger, Vec2 p) {
    Touch t;
    t.finger_id = finger;
    t.position = p;
    t.phase = TouchPhase::Began;
    input_.held.touches.push_back(t);
    input_.held.mouse[0] = true;
    input_.held.mouse_position = p;
}

void ScenarioRunner::tap(SceneObject& obj, const std::string& path) {
    frontend::UiLayout layout;
    int sw = Screen::width(), sh = Screen::height();
    layout.build(sw, sh);
    const frontend::UiElement* e = layout.find(&obj);
    if (!e || !e->rect) {
        // Not on screen: a player could not tap it, so nothing is tapped.
        Log::info("script: \"" + path + "\" is not shown; the tap hits nothing");
        step();
        return;
    }
    auto c = e->corners();
    Vec2 centre = (c[0] + c[2]) * 0.5f;              // screen pixels, y down
    Vec2 p{centre.x, static_cast<float>(sh) - centre.y};  // touches are y up
    press_finger(0, p);
    if (!step()) return;
    for (auto& h : input_.held.touches)
        if (h.finger_id == 0) h.phase = TouchPhase::Ended;
    input_.held.mouse[0] = false;
    step();
}

void ScenarioRunner::drag(float dx, float dy, float seconds) {
    Vec2 start{Screen::width() / 2.0f, Screen::height() / 2.0f};
    press_finger(1, start);
    if (!step()) return;
    double t0 = Time::unscaled_time();
    Vec2 last = start;
    bool done = false;
    while (!done) {
        double u = seconds > 0 ? (Time::unscaled_time() + 1.0 / 60 - t0) / seconds : 1.0;
        if (u >= 1 - 1e-6) {
            u = 1;
            done = true;
        }
        Vec2 p = start + Vec2{dx, dy} * static_cast<float>(u);
        for (auto& h : input_.held.touches)
            if (h.finger_id == 1) {
                h.position = p;
                h.delta_position = p - last;
                h.phase = TouchPhase::Moved;
            }
        input_.held.mouse_position = p;
        last = p;
        if (!step()) return;
    }
    for (auto& h : input_.held.touches)
        if (h.finger_id == 1) h.phase = TouchPhase::Ended;
    input_.held.mouse[0] = false;
    step();
}

}  // namespace app
