// Cost of the physics with a bus driving at full gas: over the sample track Maps/Level_3 (as the
// driving sandbox loads it), and over a long straight track of a few hundred boxes built in code
// with moving props and triggers.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/vehicle/VehicleSetup.h"
#include "platform/Physics.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "scenes/DriveSandbox.h"

namespace {

class Spin : public Behaviour {
  public:
    float speed = 40;
    void on_update() override { transform().rotate(Vec3::up(), speed * Time::delta_time()); }
};

SceneObject* box(const char* name, Vec3 pos, Vec3 size, bool trigger = false) {
    SceneObject* o = SceneObject::create(name).get();
    o->transform().set_position(pos);
    auto& c = o->add_component<Collider>();
    c.size = size;
    c.is_trigger = trigger;
    return o;
}

struct Track {
    engine::World world;
    engine::PhysicsWorld physics{world};
    SceneObject* bus = nullptr;
    VehicleController* vc = nullptr;
    int statics = 0, props = 0;
    static constexpr int kPieces = 150;
    static constexpr float kPiece = 20;

    Track() {
        world.add_system(&physics);
        engine::CreationBatch batch;
        for (int i = 0; i < kPieces; ++i) {
            float z = i * kPiece;
            // Road piece (overlapping its neighbour a little), two kerbs.
            box("Road", {0, -0.5f, z}, {10, 1, kPiece + 0.2f});
            box("KerbL", {-5.5f, 0.25f, z}, {1, 0.5f, kPiece});
            box("KerbR", {5.5f, 0.25f, z}, {1, 0.5f, kPiece});
            statics += 3;
            if (i % 10 == 5) {
                SceneObject* p = box("Prop", {-3.5f, 1.0f, z}, {1.5f, 2, 1.5f});
                p->add_component<Spin>();
                ++props;
                box("Checkpoint", {0, 2, z}, {10, 4, 1}, true)->set_tag("Waypoint");
            }
        }
        bus = SceneObject::create("Bus").get();
        bus->transform().set_position({0, 1.6f, 0});
        auto& rb = bus->add_component<RigidBody>();
        rb.center_of_mass = {0, -0.4f, 0};
        bus->add_component<Collider>().size = {2.5f, 2.4f, 10};
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        const Vec3 mounts[4] = {{-1.05f, -0.6f, 3.3f},
                                {1.05f, -0.6f, 3.3f},
                                {-1.05f, -0.6f, -3.3f},
                                {1.05f, -0.6f, -3.3f}};
        for (int i = 0; i < 4; ++i) {
            SceneObject* w = SceneObject::create(names[i], &bus->transform()).get();
            w->transform().set_local_position(mounts[i]);
            w->add_component<WheelCollider>().radius = 0.55f;
        }
        vc = &bus->add_component<VehicleController>();
        vc->external_input = true;
        vc->gas_input = 1;
    }
    // Back to the start before the road ends, keeping the speed.
    void wrap() {
        Vec3 p = bus->transform().position();
        if (p.z > (kPieces - 15) * kPiece) bus->transform().set_position({p.x, p.y, 20});
    }
};

// One physics step (sync, vehicle, Bullet step, write-back, contacts) while the bus drives.
void BM_PhysicsStep(benchmark::State& state) {
    auto t = std::make_unique<Track>();
    t->world.run_seconds(10);  // up to speed
    for (auto _ : state) {
        t->physics.step_once();
        t->wrap();
    }
    state.counters["static_boxes"] = t->statics;
    state.counters["moving_props"] = t->props;
    state.counters["bus_kmh"] = t->vc->speed_kmh();
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// Whole headless frames (60 per simulated second: input, behaviours, 50 physics steps a
// second): how many simulated seconds of driving one wall second gives.
void BM_DrivingFramesHeadless(benchmark::State& state) {
    auto t = std::make_unique<Track>();
    t->world.run_seconds(10);
    double sim = 0;
    for (auto _ : state) {
        t->world.run_frames(60);  // one simulated second
        sim += 1.0;
        t->wrap();
    }
    state.counters["sim_seconds_per_wall_second"] =
        benchmark::Counter(sim, benchmark::Counter::kIsRate);
    state.counters["bus_kmh"] = t->vc->speed_kmh();
}
BENCHMARK(BM_DrivingFramesHeadless)->Unit(benchmark::kMillisecond);

// Level_3 in the driving sandbox, the bus at full gas. The track bends, so every 5 simulated
// seconds the bus is put back at the spawn pose with its speed, to keep it on the road.
struct Level3 {
    engine::World world;
    engine::PhysicsWorld physics{world};
    engine::AssetLoader loader;
    VehicleController* vc = nullptr;
    std::string error;
    int steps = 0;
    Level3() {
        world.add_system(&physics);
        loader.install();
        DriveOptions o;
        o.track = "Maps/Level_3";
        o.scripted = true;
        if (!load_drive_sandbox(world, o, error)) return;
        vc = find_object_of_type<VehicleController>();
    }
    void keep_on_road() {
        if (++steps % 250 != 0 || !vc) return;
        auto& t = vc->object().transform();
        t.set_position({0, 1.6f, -12});
        t.set_rotation(Quat::identity());
        if (auto* rb = vc->object().get_component<RigidBody>()) rb->set_velocity({0, 0, 20});
    }
};

void BM_PhysicsStepLevel3(benchmark::State& state) {
    auto t = std::make_unique<Level3>();
    if (!t->vc) {
        state.SkipWithError(t->error.c_str());
        return;
    }
    t->world.run_seconds(3);
    for (auto _ : state) {
        t->physics.step_once();
        t->keep_on_road();
    }
    state.counters["bus_kmh"] = t->vc->speed_kmh();
}
BENCHMARK(BM_PhysicsStepLevel3)->Unit(benchmark::kMicrosecond);

void BM_DrivingLevel3Headless(benchmark::State& state) {
    auto t = std::make_unique<Level3>();
    if (!t->vc) {
        state.SkipWithError(t->error.c_str());
        return;
    }
    double sim = 0;
    for (auto _ : state) {
        t->world.run_frames(60);  // one simulated second, 50 physics steps
        sim += 1.0;
        t->steps += 49;
        t->keep_on_road();
    }
    state.counters["sim_seconds_per_wall_second"] =
        benchmark::Counter(sim, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrivingLevel3Headless)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
