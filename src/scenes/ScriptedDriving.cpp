/*
 * Turns a text of timed driving commands into a sorted list and plays that list into a vehicle
 * controller. Parsing is all or nothing: the first bad line empties the result and reports its
 * place. ScriptedDriver keeps an index into the list that only moves forward, so the list has to
 * be in time order and a command is applied once. Its begin, physics and frame hooks share one
 * step, and whichever runs first after a command falls due applies it.
 */
#include "scenes/ScriptedDriving.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/assets/AssetLimits.h"
#include "platform/FileRead.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

namespace {

constexpr size_t kMaxInputsBytes = 16 * 1024 * 1024;  // hours of driving, a command a step

// Takes a word only if strtod used all of it and the result is finite: "0.5x" stops at the x and
// fails, while "inf" and "nan" parse but are refused.
bool parse_number(const std::string& word, double& v) {
    if (word.empty()) return false;
    char* end = nullptr;
    v = std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size() && std::isfinite(v);
}

}  // namespace

bool parse_drive_commands(const std::string& text, const std::string& name,
                          std::vector<DriveCommand>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = engine::excerpt(name, 300) + ":" + std::to_string(number) + ": " + what;
        out.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // The comment is cut before the words are counted, so "1 gas 1 # start" has three words. A
        // line that holds only a comment is skipped but still counts in the line number.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        if (w.size() != 3)
            return fail("expected \"TIME gas|brake|steer|gear VALUE\", got \"" +
                        engine::excerpt(line) + "\"");
        DriveCommand c;
        double value = 0;
        if (!parse_number(w[0], c.time) || c.time < 0)
            return fail("the time \"" + engine::excerpt(w[0]) +
                        "\" is not a number of seconds of at least 0");
        if (!parse_number(w[2], value))
            return fail("the value \"" + engine::excerpt(w[2]) + "\" is not a number");
        const std::string& cmd = w[1];
        if (cmd == "gas" || cmd == "brake") {
            c.kind = cmd == "gas" ? DriveCommand::Kind::Gas : DriveCommand::Kind::Brake;
            if (value < 0 || value > 1) return fail(cmd + " must be 0 to 1");
        } else if (cmd == "steer") {
            c.kind = DriveCommand::Kind::Steer;
            if (value < -1 || value > 1) return fail("steer must be -1 to 1");
        } else if (cmd == "gear") {
            c.kind = DriveCommand::Kind::Gear;
            // Whole numbers from -1 to 9 are exact in a float, so the cast back to int in
            // apply_due gives the same gear.
            if (value != std::floor(value) || value < -1 || value > 9)
                return fail("gear must be a whole number from -1 (reverse) to 9");
        } else {
            return fail("unknown command \"" + engine::excerpt(cmd) +
                        "\" (gas, brake, steer or gear)");
        }
        c.value = static_cast<float>(value);
        out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DriveCommand& a, const DriveCommand& b) { return a.time < b.time; });
    return true;
}

bool load_drive_commands(const std::string& file, std::vector<DriveCommand>& out,
                         std::string& error) {
    std::string text, why;
    if (!read_text_file(file, kMaxInputsBytes, text, why)) {
        error = engine::excerpt(file, 300) + ": the inputs file " + why;
        return false;
    }
    return parse_drive_commands(text, file, out, error);
}

void ScriptedDriver::apply_due() {
    // Without a controller the index stays where it is, so commands that fall due meanwhile are
    // applied together once there is one.
    auto* vc = dynamic_cast<VehicleController*>(controller.get());
    if (!vc) return;
    vc->external_input = true;
    // The small margin lets a command for 0.1 s count as due when added-up time steps come to
    // 0.0999999.
    const double now = Time::time() - start_time + 1e-6;
    // A long frame may pass several commands; they are applied in order, so with gas 1 at 1.0 s
    // and gas 0 at 1.1 s, a call at 1.2 s ends with gas 0.
    for (; next_ < commands.size() && commands[next_].time <= now; ++next_) {
        const DriveCommand& c = commands[next_];
        switch (c.kind) {
            case DriveCommand::Kind::Gas:
                vc->gas_input = c.value;
                break;
            case DriveCommand::Kind::Brake:
                vc->brake_input = c.value;
                break;
            case DriveCommand::Kind::Steer:
                vc->steer_input = c.value;
                break;
            case DriveCommand::Kind::Gear:
                vc->ChangeGear(static_cast<int>(c.value));
                break;
        }
    }
}
