// Every level can be won: the autopilot drives bus 0 from the spawn to the finish trigger well
// within the level's time limit, upright over every ramp and jump, passing every listed
// checkpoint 15 to 30 s of driving apart.
// And the later levels are no stroll: at half throttle the autopilot runs out of time on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/AssetLoader.h"
#include "engine/autopilot/Autopilot.h"
#include "engine/runtime/World.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "scenes/DriveSandbox.h"

namespace {

// The loading table's time limits, levels 1 to 45 (seconds).
constexpr int kTargetTime[45] = {50,  50,  65,  90,  60,  120, 90,  80,  115, 75,  160, 120,
                                 75,  180, 70,  125, 135, 115, 150, 160, 170, 160, 125, 150,
                                 200, 160, 210, 210, 175, 200, 210, 270, 240, 250, 310, 265,
                                 185, 175, 200, 255, 135, 330, 265, 360, 220};

// Notes the first time the bus touches the finish trigger.
class FinishWatch : public Behaviour {
public:
    double reached_at = -1;
    void on_trigger_enter(const Contact& c) override {
        if (c.other_tag == "FinishPoint" && reached_at < 0) reached_at = Time::time();
    }
};

struct Outcome {
    bool finished = false;
    double time = 0;                    // game seconds to the finish (or the limit)
    std::vector<double> checkpoint_at;  // when the bus passed each listed checkpoint (< 0: never)
    float lowest = 1e9f;                // lowest height of the bus
    float worst_tilt = 0;               // degrees, the most the bus leaned or pitched
};

Outcome drive(int level, float throttle, double limit) {
    Outcome out;
    engine::World world;
    DriveOptions o;
    o.track = "Maps/Level_" + std::to_string(level);
    o.autopilot = true;
    o.throttle = throttle;
    std::string error;
    EXPECT_TRUE(load_drive_sandbox(world, o, error)) << error;
    auto* vc = find_object_of_type<VehicleController>();
    if (!vc) return out;
    auto& watch = vc->object().add_component<FinishWatch>();
    engine::LevelInfo info = engine::load_level_info(o.track);
    out.checkpoint_at.assign(info.checkpoints.size(), -1);
    Transform& bus = vc->transform();
    while (world.time() < limit && watch.reached_at < 0) {
        world.frame(1.0f / 60);
        Vec3 p = bus.position();
        out.lowest = std::min(out.lowest, p.y);
        out.worst_tilt = std::max(
            out.worst_tilt, std::acos(std::clamp(bus.up().y, -1.0f, 1.0f)) * kRadToDeg);
        for (size_t i = 0; i < info.checkpoints.size(); ++i)
            if (out.checkpoint_at[i] < 0 && Vec3::distance(p, info.checkpoints[i].position) < 7)
                out.checkpoint_at[i] = world.time();
        if (out.lowest < -40) break;  // fell off: no way back in the sandbox
    }
    out.finished = watch.reached_at >= 0;
    out.time = out.finished ? watch.reached_at : world.time();
    return out;
}

class LevelAutopilot : public ::testing::TestWithParam<int> {};
class LaterLevelAutopilot : public ::testing::TestWithParam<int> {};

TEST_P(LevelAutopilot, WinsWithin90PercentOfTheTimeLimitPassingCheckpoints15To30SecondsApart) {
    const int n = GetParam();
    const double limit = 0.9 * kTargetTime[n - 1];
    Outcome r = drive(n, 1.0f, limit);
    ASSERT_TRUE(r.finished) << "Level_" << n << ": no finish within " << limit << " s";
    // Ramps, jumps and landings never come near tipping the bus.
    EXPECT_LT(r.worst_tilt, 35) << "Level_" << n;
    ASSERT_FALSE(r.checkpoint_at.empty());
    double last = 0;
    for (size_t i = 0; i < r.checkpoint_at.size(); ++i) {
        ASSERT_GE(r.checkpoint_at[i], 0) << "Level_" << n << ": checkpoint " << i << " missed";
        EXPECT_GE(r.checkpoint_at[i] - last, 15) << "Level_" << n << ": checkpoint " << i;
        EXPECT_LE(r.checkpoint_at[i] - last, 30) << "Level_" << n << ": checkpoint " << i;
        last = r.checkpoint_at[i];
    }
    EXPECT_LE(r.time - last, 30) << "Level_" << n << ": last checkpoint to the finish";
}

TEST_P(LaterLevelAutopilot, LostAtHalfThrottle) {
    const int n = GetParam();
    Outcome r = drive(n, 0.5f, kTargetTime[n - 1]);
    EXPECT_FALSE(r.finished) << "Level_" << n << " won at half throttle in " << r.time << " s";
}

std::string level_name(const ::testing::TestParamInfo<int>& info) {
    return "Level_" + std::to_string(info.param);
}
INSTANTIATE_TEST_SUITE_P(AllLevels, LevelAutopilot, ::testing::Range(1, 46), level_name);
// The later third of the levels, 31 to 45.
INSTANTIATE_TEST_SUITE_P(LaterThird, LaterLevelAutopilot, ::testing::Range(31, 46), level_name);

}  // namespace
