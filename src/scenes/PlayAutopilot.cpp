/*
 * Drives a level run with the engine's autopilot and records how it ends. At the end of a frame
 * the watch finds the run through Game_Manager::instance, puts a pilot on the bus if there is
 * none, then reads the panels for an outcome. Once the outcome leaves Running, later frames change
 * nothing. Attaching and detaching also work on their own, without the watch.
 */
#include "scenes/PlayAutopilot.h"

#include <cstdio>
#include <vector>

#include "engine/assets/AssetLoader.h"
#include "engine/autopilot/Autopilot.h"
#include "loading/Loading.h"
#include "platform/Assets.h"
#include "platform/Vehicle.h"
#include "play/Controls_Panel.h"
#include "play/Crashed_Panel.h"
#include "play/Game_Manager.h"
#include "play/LevelComplete_Panel.h"
#include "play/RateUs_Panel.h"
#include "play/TimeUp_Panel.h"
#include "progress/ProgressKeys.h"
#include "scenes/SceneRegistry.h"

namespace {

constexpr float kBoundMargin = 60;  // s beyond the target time before a run counts as stopped

// A null panel counts as not shown.
bool shown(Behaviour* panel) { return panel && panel->object().active_self(); }

// The level file's centre line in the world, through the track the play scene built.
std::vector<Vec3> centre_line(const Game_Manager& gm) {
    const std::string path = ProgressKeys::LevelTrackPath(gm.level());
    auto* loader = dynamic_cast<engine::AssetLoader*>(Assets::provider());
    engine::LevelInfo info = loader ? loader->level_info(path) : engine::load_level_info(path);
    std::vector<Vec3> line;
    // The file's points are local to the track, so its transform places them in the world; without
    // a track they are used as they stand.
    for (Vec3 p : info.centerline)
        line.push_back(gm.track ? gm.track->transform().transform_point(p) : p);
    return line;
}

}  // namespace

// Every check that can fail comes before the component is added, so a false return leaves the bus
// as it was.
bool attach_play_autopilot(float throttle, std::string& error) {
    Game_Manager* gm = Game_Manager::instance.get();
    if (!gm || !gm->run_built() || !gm->busController) {
        error = "there is no level run to drive";
        return false;
    }
    if (gm->level() < 1) {
        error = "the autopilot drives level runs, not the endless run";
        return false;
    }
    VehicleController& bus = *gm->busController;
    auto* pilot = bus.object().get_component<engine::Autopilot>();
    if (!pilot) {
        std::vector<Vec3> line = centre_line(*gm);
        // A line needs two points to have a direction, so an empty or one-point list is refused.
        if (line.size() < 2) {
            error = ProgressKeys::LevelTrackPath(gm->level()) +
                    ": the track lists no \"centerline\" for the autopilot";
            return false;
        }
        pilot = &bus.object().add_component<engine::Autopilot>();
        pilot->controller = bus.handle<Component>();
        pilot->set_line(std::move(line));
    }
    pilot->throttle = throttle;
    return true;
}

bool detach_play_autopilot() {
    Game_Manager* gm = Game_Manager::instance.get();
    VehicleController* bus = gm ? gm->busController.get() : nullptr;
    auto* pilot = bus ? bus->object().get_component<engine::Autopilot>() : nullptr;
    if (!pilot) return false;
    bus->object().remove_component(pilot);
    // Nothing rewrites the inputs once the pilot is gone, so they are zeroed here rather than left
    // at its last values.
    bus->external_input = false;
    bus->gas_input = bus->brake_input = bus->steer_input = 0;
    return true;
}

// Running shares the text of Stopped: level 3 still running at 12.5 s gives "level=3
// result=stopped time=12.50". Only a win adds stars and coins.
std::string LevelRunResult::line(int level) const {
    const char* what = "stopped";
    switch (outcome) {
        case Outcome::Win:
            what = "win";
            break;
        case Outcome::TimeUp:
            what = "time-up";
            break;
        case Outcome::Crashed:
            what = "crashed";
            break;
        case Outcome::Failed:
            what = "failed";
            break;
        case Outcome::Running:
        case Outcome::Stopped:
            break;
    }
    char buf[160];
    if (outcome == Outcome::Win)
        std::snprintf(buf, sizeof buf, "level=%d result=win time=%.2f stars=%d coins=%d", level,
                      static_cast<double>(time), stars, coins);
    else
        std::snprintf(buf, sizeof buf, "level=%d result=%s time=%.2f", level, what,
                      static_cast<double>(time));
    return buf;
}

void LevelAutopilotWatch::end_of_frame() {
    if (ended()) return;
    Game_Manager* gm = Game_Manager::instance.get();
    if (!gm) {
        // Before the play scene only "Loading" may come; after it, nothing else.
        const std::string scene = engine::World::current().scene_name();
        // An empty scene name or "Loading" means keep waiting, but only until the play scene has
        // been seen. After that, a missing manager in any scene is a failure, and a recorded load
        // error is preferred as the reason.
        if (seen_play_ || (scene != "Loading" && !scene.empty())) {
            result_.outcome = LevelRunResult::Outcome::Failed;
            result_.error = !failed_scene_load().empty() ? failed_scene_load()
                                                         : "the level run ended in the scene \"" +
                                                               scene + "\" without a result";
        }
        return;
    }
    seen_play_ = true;
    if (!gm->run_built()) {
        result_.outcome = LevelRunResult::Outcome::Failed;
        result_.error = "level " + std::to_string(level_) + ": the run could not be built";
        return;
    }
    // Copied before the panels are checked, so the result carries the stopwatch of the frame in
    // which the run ended.
    if (gm->controls_Panel) result_.time = gm->controls_Panel->timerCounterLevel;
    // After game over no new pilot is put on, so a bus without one is left alone while the panels
    // open.
    if (!gm->busController->object().get_component<engine::Autopilot>() && !gm->gameOver) {
        std::string error;
        if (!attach_play_autopilot(throttle_, error)) {
            result_.outcome = LevelRunResult::Outcome::Failed;
            result_.error = error;
            return;
        }
    }
    // The win panel opens in the same step of the win sequence that pays its reward.
    if (LevelComplete_Panel* win = gm->levelComplete_panel.get(); shown(win)) {
        result_.outcome = LevelRunResult::Outcome::Win;
        result_.stars = win->stars;
        result_.coins = win->reward;
    } else if (shown(gm->timeUp_Panel.get())) {
        result_.outcome = LevelRunResult::Outcome::TimeUp;
    } else if (shown(gm->crashed_Panel.get())) {
        result_.outcome = LevelRunResult::Outcome::Crashed;
    } else if (RateUs_Panel* rate = gm->rateUs_Panel.get(); shown(rate)) {
        // The outcome stays Running here, so later frames go on looking for the win panel.
        rate->RateAlertNoClick();  // the win sequence goes on after the answer
    }
}

void LevelAutopilotWatch::stop() {
    // An outcome already noted is kept.
    if (!ended()) result_.outcome = LevelRunResult::Outcome::Stopped;
}

// The table starts at level 1, hence the index level - 1. A level outside it counts as target 0
// and gets just the margin, 60 s; a target of 65 s would give 125 s.
float level_run_bound(int level) {
    const int target =
        level >= 1 && level <= ProgressKeys::kLevelCount ? Loading::kTargetTimes[level - 1] : 0;
    return static_cast<float>(target) + kBoundMargin;
}
