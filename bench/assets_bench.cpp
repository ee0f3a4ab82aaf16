// Cost of the asset loader on the biggest sample track: parsing and checking the file (a cold
// cache), and one copy of the cached template (what the play scene pays at every load); and
// one frame of the driving sandbox on that track with physics.
#include <benchmark/benchmark.h>

#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/vehicle/VehicleSetup.h"
#include "platform/Log.h"
#include "play/PlayClasses.h"
#include "play/TrackProps.h"
#include "scenes/DriveSandbox.h"

namespace {

void register_all() {
    engine::register_vehicle_behaviours();
    register_play_classes();
}

void BM_ParseLevel3(benchmark::State& state) {
    register_all();
    engine::AssetLoader loader;
    for (auto _ : state) {
        loader.clear_cache();
        benchmark::DoNotOptimize(loader.check("Maps/Level_3"));
    }
}
BENCHMARK(BM_ParseLevel3)->Unit(benchmark::kMillisecond);

void BM_CopyLevel3(benchmark::State& state) {
    register_all();
    engine::World world;
    engine::AssetLoader loader;
    loader.check("Maps/Level_3");  // cached from here on
    for (auto _ : state) {
        SceneObject* o = loader.instantiate("Maps/Level_3");
        benchmark::DoNotOptimize(o);
        state.PauseTiming();
        SceneObject::destroy(o);
        world.frame(1.0f / 60);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyLevel3)->Unit(benchmark::kMillisecond);

void BM_SandboxFrameLevel3(benchmark::State& state) {
    engine::World world;
    engine::PhysicsWorld physics(world);
    world.add_system(&physics);
    engine::AssetLoader loader;
    loader.install();
    DriveOptions o;
    o.track = "Maps/Level_3";
    o.scripted = true;
    std::string error;
    if (!load_drive_sandbox(world, o, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) world.frame(1.0f / 60);
}
BENCHMARK(BM_SandboxFrameLevel3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
