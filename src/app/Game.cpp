#include "app/Game.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/SandboxKeys.h"
#include "app/ScenarioRunner.h"
#include "app/Services.h"
#include "app/StoreNotice.h"
#include "app/WindowModule.h"
#include "engine/assets/AssetLoader.h"
#include "engine/runtime/ScriptedInput.h"
#include "engine/runtime/World.h"
#include "engine/store/StoreCommit.h"
#include "engine/store/StoreOpener.h"
#include "frontend/ButtonFocus.h"
#include "frontend/FrameStats.h"
#include "frontend/KeyActions.h"
#include "frontend/PointerSystem.h"
#include "platform/HostOs.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "progress/ProgressKeys.h"
#include "scenes/DriveSandbox.h"
#include "scenes/GameStart.h"
#include "scenes/PlayAutopilot.h"
#include "scenes/SceneRegistry.h"

namespace app {

bool limit_reached(const Options& o, int frames_run, double start_time) {
    if (o.frames > 0 && frames_run >= o.frames) return true;
    if (o.seconds > 0 && Time::time() - start_time + 1e-5 >= o.seconds) return true;
    return false;
}

void print_stats(const frontend::FrameStats& s) {
    std::printf("frame_stats frames=%zu median_ms=%.2f p99_ms=%.2f\n", s.count(), s.median() * 1000,
                s.p99() * 1000);
    std::fflush(stdout);
}

namespace {

using Clock = std::chrono::steady_clock;

DriveOptions drive_options(const Options& o) {
    DriveOptions d;
    d.track = o.track;
    d.bus = o.bus;
    d.inputs_file = o.inputs;
    d.seconds = o.seconds;
    if (d.seconds < 0 && o.frames > 0) d.seconds = o.frames / 60.0f;
    // Headless without inputs or a script drives at full gas; a script drives with its keys.
    d.scripted = !o.inputs.empty() || (o.headless && o.script.empty());
    d.autopilot = o.autopilot;
    d.throttle = o.throttle;
    return d;
}

// Runs the frames of a level run (started through "Loading") with the autopilot on its bus
// until it ends, or until level_run_bound() seconds of frames have passed (then "stopped": a
// run held by a pause or a panel nobody answers still ends). Prints the result line; 0 for
// any ending of the run, 1 when the run could not start.
int run_level_autopilot(engine::World& world, FrameDriver& driver, int level, float throttle) {
    LevelAutopilotWatch watch(level, throttle);
    world.add_system(&watch);
    const long frames = static_cast<long>(level_run_bound(level) * 60);
    for (long n = 0; n < frames && !watch.ended(); ++n)
        if (!driver.step()) break;
    watch.stop();
    world.remove_system(&watch);
    const LevelRunResult& r = watch.result();
    if (r.outcome == LevelRunResult::Outcome::Failed) {
        std::fprintf(stderr, "bus_stunt: %s\n", r.error.c_str());
        return kExitFailed;
    }
    std::printf("%s\n", r.line(level).c_str());
    std::fflush(stdout);
    return kExitOk;
}

int run_headless(const Options& o, engine::World& world, const SandboxKeys& keys) {
    engine::ScriptedInput scripted;
    world.set_input_source(&scripted);
    HeadlessDriver driver(world);
    if (!o.script.empty()) {
        ScenarioRunner runner(world, scripted, driver, std::cout, std::cerr);
        if (!runner.load_file(o.script)) return kExitBadRequest;
        runner.set_limits(o.frames, o.seconds);
        return runner.run();
    }
    // A level run driven by the autopilot ends with the run: won, timed out or crashed.
    if (o.autopilot && o.level > 0 && !o.drive)
        return run_level_autopilot(world, driver, o.level, o.throttle);
    frontend::FrameStats stats(static_cast<size_t>(std::max(600, o.frames)));
    double start = Time::time();
    for (int n = 0; !limit_reached(o, n, start) && !keys.quit_requested(); ++n) {
        auto t0 = Clock::now();
        if (!driver.step()) break;
        stats.add(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    if (o.frame_stats) print_stats(stats);
    return 0;
}

// The systems of every run, in the window and headless alike: taps on the UI, keyboard and
// gamepad navigation of its buttons, the keys the front end acts on, and the commit of the
// store's writes at the end of every frame.
class GameSystems {
  public:
    explicit GameSystems(engine::World& world) : world_(world) {
        world.add_system(&pointer_);
        world.add_system(&focus_);
        world.add_system(&keys_);
        world.add_system(&sandbox_keys_);
        world.add_system(&store_commit_);
    }
    ~GameSystems() {
        world_.remove_system(&store_commit_);
        world_.remove_system(&sandbox_keys_);
        world_.remove_system(&keys_);
        world_.remove_system(&focus_);
        world_.remove_system(&pointer_);
    }
    GameSystems(const GameSystems&) = delete;
    GameSystems& operator=(const GameSystems&) = delete;
    const SandboxKeys& sandbox_keys() const { return sandbox_keys_; }

  private:
    engine::World& world_;
    engine::StoreCommitSystem store_commit_;
    frontend::PointerSystem pointer_;
    frontend::ButtonFocus focus_;
    frontend::KeyActions keys_;
    SandboxKeys sandbox_keys_;
};

// The scene the game starts in: the menus, or a shortcut straight into a run. A shortcut to a
// run writes the hand-over keys the menus would have written and goes through "Loading"; until
// the play scene exists, it opens the driving sandbox on that track instead.
enum class Start { Menus, Run, Sandbox };
// The driving sandbox's own options (a track, an inputs file, the autopilot without a level)
// ask for it; the autopilot with --level drives the level's real run.
bool wants_sandbox(const Options& o) {
    return o.drive || (o.autopilot && o.level == 0) || !o.inputs.empty();
}
Start start_of(const Options& o, const GameStart& scenes) {
    if (wants_sandbox(o)) return Start::Sandbox;
    if (o.level > 0 || o.endless) return scenes.has_scene("Loading") ? Start::Run : Start::Sandbox;
    return Start::Menus;
}

DriveOptions sandbox_options(const Options& o) {
    DriveOptions d = drive_options(o);
    if (!o.drive && o.endless)
        d.track = "Endless/0";
    else if (!o.drive && o.level > 0)
        d.track = ProgressKeys::LevelTrackPath(o.level);
    return d;
}

bool load_start_scene(const Options& o, engine::World& world, GameStart& scenes,
                      std::string& error) {
    switch (start_of(o, scenes)) {
        case Start::Sandbox:
            return load_drive_sandbox(world, sandbox_options(o), error);
        case Start::Run:
            Progress::StoreRunMode(o.endless ? Progress::RunMode::Endless
                                             : Progress::RunMode::Level);
            if (!o.endless) PrefStore::set_int(ProgressKeys::Level, o.level);
            if (o.bus_given) PrefStore::set_int(ProgressKeys::SelectedBus, o.bus);
            return scenes.load("Loading", error);
        case Start::Menus:
            break;
    }
    return scenes.load("Splash", error);
}

}  // namespace

int run_game(const Options& o) {
    if (!o.assets.empty()) engine::AssetLoader::set_default_root(o.assets);
    std::string settings_error;
    if (!load_game_settings(o.settings, settings_error)) {
        std::fprintf(stderr, "bus_stunt: %s\n", settings_error.c_str());
        return kExitBadRequest;
    }
    // A window's front end loads on a worker thread while the store opens.
    std::optional<WindowModule> window_module;
    if (!o.headless) window_module.emplace();
    const std::string data_dir = o.data_dir.empty() ? default_data_dir() : o.data_dir;
    OpenedStore store = open_data_store(data_dir);
    if (store.in_use) {
        std::fprintf(stderr,
                     "bus_stunt: %s; one copy of the game runs on a data folder at a time "
                     "(--data-dir gives another)\n",
                     store.message.c_str());
        return kExitFailed;
    }
    // Why this run's progress is not kept; empty when it is saved.
    const std::string not_saved = store.not_saved;
    PrefStore::use_backend(std::move(store.backend));
    if (!not_saved.empty() && o.headless) {
        // Nothing would tell what a headless run won or bought was never saved: it does not run.
        std::fprintf(stderr,
                     "bus_stunt: progress cannot be saved in %s (%s); the run does not start\n",
                     data_dir.c_str(), not_saved.c_str());
        PrefStore::shutdown();
        return kExitFailed;
    }
    int status = 0;
    if (wants_sandbox(o) && o.headless && o.script.empty() && !o.frame_stats) {
        engine::World world;
        GameSystems systems(world);
        status = run_drive_report(world, drive_options(o));
    } else {
        // The window opens first, so that a missing display is reported before anything loads.
        WindowSession* window = nullptr;
        if (window_module && !(window = window_module->open_window(o))) {
            PrefStore::shutdown();
            return kExitFailed;
        }
        engine::World world;
        GameSystems systems(world);
        GameServices services(world, data_dir, !o.headless);
        GameStart scenes(world);
        std::string error;
        if (!load_start_scene(o, world, scenes, error)) {
            std::fprintf(stderr, "bus_stunt: %s\n", error.c_str());
            status = kExitFailed;
        } else {
            // The window's player plays on, told that none of it will be kept.
            if (!not_saved.empty()) show_store_notice(not_saved);
            status = o.headless ? run_headless(o, world, systems.sandbox_keys())
                                : window->run(o, world, systems.sandbox_keys());
        }
    }
    // A scene that did not load ended the game: a failed load, whatever the run made of it.
    if (const std::string& failed = failed_scene_load(); !failed.empty() && status == kExitOk) {
        std::fprintf(stderr, "bus_stunt: %s\n", failed.c_str());
        status = kExitFailed;
    }
    // Changes another program kept from being saved: the run did not end well.
    if (PrefStore::shutdown() > 0 && status == kExitOk) status = kExitFailed;
    if (!not_saved.empty()) {
        std::fprintf(stderr, "bus_stunt: the progress of this run was not saved (%s)\n",
                     not_saved.c_str());
        if (status == kExitOk) status = kExitFailed;
    }
    return status;
}

}  // namespace app
