// Every level can be won: the autopilot plays the real run of each level with bus 0 (the
// choice stored as the menus store it, "Loading", then "PlayArea") and wins it well within the
// level's target time, upright over every ramp and jump, passing every checkpoint 15 to 30 s
// of driving apart.
// Thrown off the road, the bus is put back at its checkpoint and the autopilot drives on from
// there. And the later levels are no stroll: at half throttle the autopilot loses them (the
// time runs out or the bus crashes).
//
// A level's run takes several seconds of processor time in the debug build and several times
// that with the address sanitizer, so the sanitizer build plays a sample of the levels (the
// first, some in between and the last) and the debug build plays them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/World.h"
#include "engine/store/StoreCommit.h"
#include "loading/Loading.h"
#include "platform/Globals.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Vehicle.h"
#include "play/CarDrive.h"
#include "play/Controls_Panel.h"
#include "play/Crashed_Panel.h"
#include "play/Game_Manager.h"
#include "progress/ProgressKeys.h"
#include "scenes/GameStart.h"
#include "scenes/PlayAutopilot.h"

namespace {

using Outcome = LevelRunResult::Outcome;

struct RunRecord {
    LevelRunResult result;
    std::vector<float>
        checkpoint_at;     // level stopwatch when each checkpoint was passed (< 0: never)
    float worst_tilt = 0;  // degrees, the most the bus leaned or pitched while driving
};

class LevelRun {
  public:
    LevelRun() {
        Globals::reset_all();
        PrefStore::reset_in_memory();
        world.add_system(&store_commit);
    }
    ~LevelRun() { world.remove_system(&store_commit); }

    // Called once per frame of the run with the play scene's manager (a test's interference).
    std::function<void(Game_Manager&)> meddle;

    // Plays level `level` with bus 0 at `throttle` until the run ends, or until the level
    // stopwatch passes `stopwatch_limit` (then "stopped").
    RunRecord play(int level, float throttle, float stopwatch_limit) {
        RunRecord run;
        PrefStore::set_int(ProgressKeys::Mode, 0);
        PrefStore::set_int(ProgressKeys::Level, level);
        PrefStore::set_int(ProgressKeys::SelectedBus, 0);
        std::string error;
        EXPECT_TRUE(scenes.load("Loading", error)) << error;
        LevelAutopilotWatch watch(level, throttle);
        world.add_system(&watch);
        const long frames = static_cast<long>(level_run_bound(level) * 60);
        for (long n = 0; n < frames && !watch.ended(); ++n) {
            world.frame(1.0f / 60);
            observe(level, run);
            if (Game_Manager* gm = Game_Manager::instance.get(); gm && meddle) meddle(*gm);
            if (watch.result().time > stopwatch_limit) break;
        }
        watch.stop();
        world.remove_system(&watch);
        run.result = watch.result();
        return run;
    }

  private:
    void observe(int level, RunRecord& run) {
        Game_Manager* gm = Game_Manager::instance.get();
        if (!gm || !gm->run_built() || gm->gameOver) return;
        SceneObject* set = gm->map_SavePoints.at(static_cast<size_t>(level - 1)).get();
        if (!set) return;
        Transform& points = set->transform();
        run.checkpoint_at.resize(points.child_count(), -1);
        const float now = gm->controls_Panel->timerCounterLevel;
        // A checkpoint the bus touches switches off.
        for (size_t i = 0; i < points.child_count(); ++i)
            if (run.checkpoint_at[i] < 0 && !points.child(i)->object().active_self())
                run.checkpoint_at[i] = now;
        Transform& bus = gm->busController->transform();
        run.worst_tilt =
            std::max(run.worst_tilt, std::acos(std::clamp(bus.up().y, -1.0f, 1.0f)) * kRadToDeg);
    }

    LogCapture log;
    engine::World world;
    engine::StoreCommitSystem store_commit;
    GameStart scenes{world};
};

float target_time(int level) { return static_cast<float>(Loading::kTargetTimes.at(level - 1)); }

class LevelAutopilot : public ::testing::TestWithParam<int> {};
class LaterLevelAutopilot : public ::testing::TestWithParam<int> {};

TEST_P(LevelAutopilot, WinsWithin90PercentOfTheTargetTimePassingCheckpoints15To30SecondsApart) {
    const int n = GetParam();
    const float limit = 0.9f * target_time(n);
    LevelRun game;
    RunRecord r = game.play(n, 1.0f, limit);
    ASSERT_EQ(r.result.outcome, Outcome::Win) << r.result.line(n) << " (limit " << limit << " s)";
    EXPECT_LE(r.result.time, limit) << "Level_" << n;
    EXPECT_GE(r.result.stars, 1);
    EXPECT_GT(r.result.coins, 0);
    // Ramps, jumps and landings never come near tipping the bus.
    EXPECT_LT(r.worst_tilt, 35) << "Level_" << n;
    ASSERT_FALSE(r.checkpoint_at.empty()) << "Level_" << n << " has no checkpoints";
    float last = 0;
    for (size_t i = 0; i < r.checkpoint_at.size(); ++i) {
        ASSERT_GE(r.checkpoint_at[i], 0) << "Level_" << n << ": checkpoint " << i << " missed";
        EXPECT_GE(r.checkpoint_at[i] - last, 15) << "Level_" << n << ": checkpoint " << i;
        EXPECT_LE(r.checkpoint_at[i] - last, 30) << "Level_" << n << ": checkpoint " << i;
        last = r.checkpoint_at[i];
    }
    EXPECT_LE(r.result.time - last, 30) << "Level_" << n << ": last checkpoint to the finish";
}

TEST_P(LaterLevelAutopilot, LostAtHalfThrottle) {
    const int n = GetParam();
    LevelRun game;
    RunRecord r = game.play(n, 0.5f, 1e9f);
    EXPECT_TRUE(r.result.outcome == Outcome::TimeUp || r.result.outcome == Outcome::Crashed)
        << r.result.line(n);
}

// A fall far from where the autopilot last was: 10 s past the first checkpoint the bus is
// thrown off the road; the free respawn puts it back at that checkpoint, well behind, and the
// autopilot finds its place there and still wins.
TEST(LevelAutopilotRespawn, FindsItsPlaceAgainAfterAFreeRespawnAndStillWins) {
    const int n = 6;
    LevelRun game;
    float thrown_at = -1, passed_at = -1;
    int free_respawns = -1;  // at the start of the run
    game.meddle = [&](Game_Manager& gm) {
        if (free_respawns < 0 && gm.crashed_Panel) free_respawns = gm.crashed_Panel->crashed;
        if (thrown_at >= 0 || gm.gameOver || !gm.run_built()) return;
        Transform& points = gm.map_SavePoints.at(n - 1)->transform();
        if (points.child_count() == 0 || points.child(0)->object().active_self()) return;
        const float now = gm.controls_Panel->timerCounterLevel;
        if (passed_at < 0) passed_at = now;
        if (now - passed_at < 10) return;
        Transform& bus = gm.busController->transform();
        bus.set_position(bus.position() + bus.right() * 40.0f + Vec3{0, -10, 0});
        thrown_at = now;
    };
    RunRecord r = game.play(n, 1.0f, target_time(n));
    ASSERT_GE(thrown_at, 0) << "the bus never passed the first checkpoint";
    ASSERT_EQ(r.result.outcome, Outcome::Win) << r.result.line(n);
    EXPECT_GT(r.result.time, thrown_at + CarDrive::kFallSeconds);
    Game_Manager* gm = Game_Manager::instance.get();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->crashed_Panel->crashed, free_respawns - 1) << "one free respawn, no other fall";
}

std::string level_name(const ::testing::TestParamInfo<int>& info) {
    return "Level_" + std::to_string(info.param);
}

#if defined(__SANITIZE_ADDRESS__)
INSTANTIATE_TEST_SUITE_P(SampleOfLevels, LevelAutopilot, ::testing::Values(1, 12, 23, 34, 45),
                         level_name);
INSTANTIATE_TEST_SUITE_P(SampleOfLaterThird, LaterLevelAutopilot, ::testing::Values(31, 45),
                         level_name);
#else
INSTANTIATE_TEST_SUITE_P(AllLevels, LevelAutopilot, ::testing::Range(1, 46), level_name);
// The later third of the levels, 31 to 45.
INSTANTIATE_TEST_SUITE_P(LaterThird, LaterLevelAutopilot, ::testing::Range(31, 46), level_name);
#endif

}  // namespace
