// Cost of one frame of the loop: 1,000 active behaviours with every-frame hooks and 200 running
// timed sequences waiting in game time.
#include <benchmark/benchmark.h>

#include "engine/runtime/World.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace {

class Spinner : public Behaviour {
  public:
    float angle = 0;
    void on_update() override {
        angle += 90.0f * Time::delta_time();
        transform().set_local_euler_angles({0, angle, 0});
    }
};

class Pulser : public Behaviour {
  public:
    int flips = 0;
    // Each round suspends twice, so both kinds of wait are measured: with the 1/60 s frames used
    // below, 0.05 s is about three frames, and next_frame adds one more.
    Sequence Pulse() {
        for (;;) {
            ++flips;
            co_await wait_seconds(0.05f);
            co_await next_frame();
        }
    }
};

void BM_FrameWithBehavioursAndSequences(benchmark::State& state) {
    engine::World world;
    std::vector<Pulser*> pulsers;
    {
        engine::CreationBatch batch;
        for (int i = 0; i < 1000; ++i) {
            auto* o = SceneObject::create("spinner").get();
            o->add_component<Spinner>();
            // The first 200 objects carry a Spinner and a Pulser, the other 800 a Spinner alone.
            if (i < 200) pulsers.push_back(&o->add_component<Pulser>());
        }
    }
    for (auto* p : pulsers) p->start_sequence("Pulse", p->Pulse());
    // Runs before the timed loop, so that first-frame work stays out of the figure.
    world.run_frames(2);
    for (auto _ : state) world.frame(1.0f / 60.0f);
    state.counters["sequences"] = static_cast<double>(world.sequence_count());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameWithBehavioursAndSequences)->Unit(benchmark::kMicrosecond);

// Destroying one object with many children: linear in the children, not quadratic.
void BM_TeardownOfSiblings(benchmark::State& state) {
    engine::World world;
    for (auto _ : state) {
        state.PauseTiming();
        auto* root = SceneObject::create("root").get();
        for (int64_t i = 0; i < state.range(0); ++i) SceneObject::create("c", &root->transform());
        state.ResumeTiming();
        SceneObject::destroy(root);
        // The frame belongs to the timed part, so teardown work that is put off until the frame
        // runs is counted along with the destroy call.
        world.frame(1.0f / 60.0f);
    }
    // Gives the complexity fit its N: from 20,000 to 200,000 children, linear teardown takes about
    // ten times as long, quadratic about a hundred.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TeardownOfSiblings)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
