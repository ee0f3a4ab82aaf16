// The play scene as the game runs it: a whole run of level 1 through "PlayArea" (the game's
// behaviours, the HUD, the panels, physics and the store committing every frame), driven by
// the recorded drive of the scenario "level_won" from the spawn to the end of the win
// sequence, reported as simulated seconds per wall-clock second; and the load of "PlayArea"
// for the largest level file, with the files already read, for the first time, and for the
// first time after the "Loading" screen as the program shows it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/store/StoreCommit.h"
#include "platform/Globals.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "play/Game_Manager.h"
#include "play/LevelComplete_Panel.h"
#include "progress/ProgressKeys.h"
#include "scenes/PlayAreaScene.h"
#include "scenes/SceneRegistry.h"
#include "scenes/ScriptedDriving.h"

namespace {

const std::string kInputs = std::string(BUS_ASSET_DIR) + "/../tests/scenarios/level1_win.inputs";
constexpr float kFrame = 1.0f / 60;

// A world with the game's scenes, physics and store, as the program sets it up.
struct GameWorld {
    GameWorld() {
        Globals::reset_all();
        PrefStore::reset_in_memory();
        world.add_system(&physics);
        world.add_system(&store_commit);
        loader.install();
        register_scenes(world, loader);
        world.register_scene("Empty", [] {});
    }
    ~GameWorld() {
        world.load_now("Empty");
        world.remove_system(&store_commit);
        Assets::set_provider(nullptr);
    }
    LogCapture quiet;
    engine::World world;
    engine::PhysicsWorld physics{world};
    engine::StoreCommitSystem store_commit;
    engine::AssetLoader loader;
};

void BM_Level1RunThroughPlayArea(benchmark::State& state) {
    std::vector<DriveCommand> commands;
    std::string error;
    if (!load_drive_commands(kInputs, commands, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double simulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<GameWorld>();
        // As the scenario gets there: the menus, "Loading", 3.5 s, then the drive.
        g->world.load_now("Splash");
        PrefStore::set_int("Mode", 0);
        PrefStore::set_int("Level", 1);
        g->world.request_load("Loading");
        g->world.frame(kFrame);
        const double begin = Time::time();
        while (Time::time() - begin + 1e-5 < 3.5) g->world.frame(kFrame);
        Game_Manager* gm = Game_Manager::instance.get();
        if (!gm) {
            state.SkipWithError("no play scene");
            return;
        }
        auto& driver = gm->busController->object().add_component<ScriptedDriver>();
        driver.controller = gm->busController->handle<Component>();
        driver.commands = commands;
        driver.start_time = Time::time();
        const double start = Time::time();
        state.ResumeTiming();

        while (!gm->gameOver && Time::time() - start < 120) g->world.frame(kFrame);
        const double won = Time::time();
        while (Time::time() - won < 7.5) g->world.frame(kFrame);  // the whole win sequence
        simulated += Time::time() - start;

        state.PauseTiming();
        if (!gm->levelComplete_panel || PrefStore::get_int("Map_Unlock") != 2) {
            state.SkipWithError("the recorded drive did not win level 1");
            return;
        }
        g.reset();
        state.ResumeTiming();
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["sim_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Level1RunThroughPlayArea)->Unit(benchmark::kMillisecond)->UseRealTime();

// The level with the largest file under assets/Maps/.
int largest_level() {
    namespace fs = std::filesystem;
    int best = 1;
    uintmax_t best_size = 0;
    for (int n = 1; n <= ProgressKeys::kLevelCount; ++n) {
        fs::path p = fs::path(BUS_ASSET_DIR) / "Maps" / ("Level_" + std::to_string(n) + ".json");
        std::error_code ec;
        uintmax_t size = fs::file_size(p, ec);
        if (!ec && size > best_size) best = n, best_size = size;
    }
    return best;
}

void BM_LoadPlayAreaLargestLevel(benchmark::State& state) {
    GameWorld g;
    const int level = largest_level();
    PrefStore::set_int("Mode", 0);
    PrefStore::set_int("Level", level);
    PrefStore::set_int("TargetTime", 60);
    g.world.load_now("PlayArea");  // the templates parsed and cached, as after a first run
    for (auto _ : state) {
        state.PauseTiming();
        g.world.load_now("Empty");
        state.ResumeTiming();
        g.world.load_now("PlayArea");
        g.world.frame(kFrame);  // scene begin of every object
    }
    state.SetLabel(ProgressKeys::LevelTrackPath(level));
}
BENCHMARK(BM_LoadPlayAreaLargestLevel)->Unit(benchmark::kMillisecond);

// The first load of a run: every file read and parsed again (the 45 level files for their
// checkpoints and rewards, the track, the bus and the scene file).
void BM_FirstLoadPlayAreaLargestLevel(benchmark::State& state) {
    GameWorld g;
    const int level = largest_level();
    PrefStore::set_int("Mode", 0);
    PrefStore::set_int("Level", level);
    PrefStore::set_int("TargetTime", 60);
    for (auto _ : state) {
        state.PauseTiming();
        g.world.load_now("Empty");
        g.loader.clear_cache();
        forget_level_infos();
        state.ResumeTiming();
        g.world.load_now("PlayArea");
        g.world.frame(kFrame);
    }
    state.SetLabel(ProgressKeys::LevelTrackPath(level));
}
BENCHMARK(BM_FirstLoadPlayAreaLargestLevel)->Unit(benchmark::kMillisecond);

// The work behind the play scene's checkpoint sets and rewards: the 45 level files read one
// after the other on one thread, each as a first read.
void BM_ReadEveryLevelInfoOnOneThread(benchmark::State& state) {
    size_t checkpoints = 0;
    for (auto _ : state) {
        checkpoints = 0;
        for (int n = 1; n <= ProgressKeys::kLevelCount; ++n)
            checkpoints +=
                engine::load_level_info(ProgressKeys::LevelTrackPath(n)).checkpoints.size();
        benchmark::DoNotOptimize(checkpoints);
    }
    state.counters["checkpoints"] = static_cast<double>(checkpoints);
}
BENCHMARK(BM_ReadEveryLevelInfoOnOneThread)->Unit(benchmark::kMillisecond);

// The first load of a run as the program reaches it: every cache empty, then the "Loading"
// screen for its 3 s, its frames paced at 60 a second of real time as in a window (the level
// files are read in the background meanwhile), then the play scene. Timed: the frame that
// builds the play scene and the next (scene begin of every object), as one figure.
void BM_FirstLoadPlayAreaAfterLoadingScreen(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    GameWorld g;
    const int level = largest_level();
    PrefStore::set_int("Mode", 0);
    PrefStore::set_int("Level", level);
    for (auto _ : state) {
        g.world.load_now("Empty");
        g.loader.clear_cache();
        forget_level_infos();
        g.world.load_now("Loading");
        auto next = Clock::now();
        double built = -1;
        for (int f = 0; f < 600 && built < 0; ++f) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            const auto start = Clock::now();
            g.world.frame(kFrame);
            if (g.world.scene_name() == "PlayArea") {
                g.world.frame(kFrame);
                built = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        if (built < 0 || !Game_Manager::instance) {
            state.SkipWithError("the loading screen did not go on to the play scene");
            return;
        }
        state.SetIterationTime(built);
    }
    state.SetLabel(ProgressKeys::LevelTrackPath(level));
}
BENCHMARK(BM_FirstLoadPlayAreaAfterLoadingScreen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
