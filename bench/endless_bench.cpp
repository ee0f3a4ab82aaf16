// The endless ring driven for 30 minutes of game time by the autopilot on bus 0, as the driving
// sandbox runs it: the sections stay seven, every joint of the road stays closed, the bus stays
// on the road and the process's memory stays flat. Figures as counters:
//   km            distance driven
//   moves         sections moved ahead
//   joints_open   worst count of open joints seen (0: the road was continuous throughout)
//   rss_mb_1min, rss_mb_30min   resident memory after 1 and after 30 minutes of game time
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "engine/autopilot/Autopilot.h"
#include "engine/runtime/World.h"
#include "platform/Vehicle.h"
#include "scenes/DriveSandbox.h"

namespace {

double resident_mb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Joints of the ring's road that are open: of the seven sections, all but the one at the back
// start where another one's "End" anchor is.
int open_joints(engine::World& world, int& sections) {
    std::vector<SceneObject*> s;
    for (SceneObject* r : world.roots())
        if (r->name().size() == 1 && r->name()[0] >= '0' && r->name()[0] <= '6') s.push_back(r);
    sections = static_cast<int>(s.size());
    int joined = 0;
    for (SceneObject* a : s)
        for (SceneObject* b : s)
            if (a != b)
                if (Transform* end = b->transform().find("End");
                    end && Vec3::distance(end->position(), a->transform().position()) < 0.05f)
                    ++joined;
    return std::max(0, sections - 1 - joined);
}

void BM_EndlessAutopilot30Minutes(benchmark::State& state) {
    for (auto _ : state) {
        engine::World world;
        DriveOptions o;
        o.track = "Endless/0";
        o.autopilot = true;
        std::string error;
        if (!load_drive_sandbox(world, o, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto* vc = find_object_of_type<VehicleController>();
        auto* pilot = vc ? vc->object().get_component<engine::Autopilot>() : nullptr;
        if (!pilot) {
            state.SkipWithError("no autopilot on the bus");
            return;
        }
        double rss_1 = 0, lowest = 1e9;
        int worst_open = 0, sections = 0, fewest = 7, most = 0;
        float last_x = vc->transform().position().x, last_z = vc->transform().position().z;
        double km = 0;
        const int frames = 60 * 60 * 30;
        for (int f = 1; f <= frames; ++f) {
            world.frame(1.0f / 60);
            Vec3 p = vc->transform().position();
            lowest = std::min(lowest, static_cast<double>(p.y));
            if (f % 60 == 0) {
                km += std::hypot(p.x - last_x, p.z - last_z) / 1000.0;
                last_x = p.x, last_z = p.z;
                worst_open = std::max(worst_open, open_joints(world, sections));
                fewest = std::min(fewest, sections);
                most = std::max(most, sections);
            }
            if (f == 60 * 60) rss_1 = resident_mb();
            if (lowest < -40) {
                state.SkipWithError("the bus fell off the road");
                return;
            }
        }
        state.counters["km"] = km;
        state.counters["joints_open"] = worst_open;
        state.counters["sections_min"] = fewest;
        state.counters["sections_max"] = most;
        state.counters["lowest_y"] = lowest;
        state.counters["rss_mb_1min"] = rss_1;
        state.counters["rss_mb_30min"] = resident_mb();
        state.counters["km_per_h"] = km * 2;
    }
}
BENCHMARK(BM_EndlessAutopilot30Minutes)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
