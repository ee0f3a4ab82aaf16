// The recorded drive of the scenario "level_won": a pilot that follows level 1's centre line,
// recorded as timed gas and steer commands, must still carry the bus through "PlayArea" from
// the spawn to the finish gate when replayed exactly as the scenario replays it (the program's
// world, the menus it starts in, one frame, "Loading", 3.5 s, then the commands).
//
//     BUS_WRITE_DRIVE=1 ctest -R RecordedDrive   # records tests/scenarios/level1_win.inputs again
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/store/StoreCommit.h"
#include "platform/Globals.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "play/Controls_Panel.h"
#include "play/Game_Manager.h"
#include "scenes/GameStart.h"
#include "scenes/RoadLine.h"
#include "scenes/ScriptedDriving.h"

namespace {

const std::string kInputs = std::string(BUS_SOURCE_DIR) + "/tests/scenarios/level1_win.inputs";

struct Step {
    float gas, steer;
};

// The pilot's choice for this frame: toward the centre line 16 m ahead, round obstacles on
// their far side (4 m over when one is within 4.5 m of the bus's line, 35 m ahead), at up to
// 80 km/h; steer in steps of 0.05 so the file stays short.
Step pilot(VehicleController& vc, const std::vector<Vec3>& line,
           const std::vector<Transform*>& obstacles) {
    Transform& bus = vc.transform();
    Vec3 target = road::along(line, bus.position(), 16);
    for (Transform* ob : obstacles) {
        Vec3 rel = bus.inverse_transform_point(ob->position());
        if (rel.z > 0 && rel.z < 35 && std::fabs(rel.x) < 4.5f)
            target = target + bus.right() * (rel.x > 0 ? -4.0f : 4.0f);
    }
    Vec3 local = bus.inverse_transform_point(target);
    float steer = std::clamp(std::atan2(local.x, local.z) * kRadToDeg / 20.0f, -1.0f, 1.0f);
    return {vc.speed_kmh() < 80 ? 1.0f : 0.0f, std::round(steer * 20) / 20};
}

// The run stopped at the finish gate (not by a fall or the time running out).
bool won(Game_Manager& gm) {
    return gm.gameOver && gm.finishGate && gm.finishGate->active_in_hierarchy() &&
           Vec3::distance(gm.car->transform().position(), gm.finishGate->transform().position()) <
               15;
}

class RecordedDrive : public ::testing::Test {
  protected:
    RecordedDrive() {
        Globals::reset_all();
        PrefStore::reset_in_memory();
        world.add_system(&store_commit);
    }
    ~RecordedDrive() override { world.remove_system(&store_commit); }

    // What the scenario does before its "drive" line, in the program's first scene.
    void reach_the_drive() {
        std::string error;
        ASSERT_TRUE(scenes.load("Splash", error)) << error;
        PrefStore::set_int("Mode", 0);
        PrefStore::set_int("Level", 1);
        PrefStore::set_int("SelectedBus", 0);
        world.request_load("Loading");
        world.frame(1.0f / 60);
        const double start = Time::time();
        while (Time::time() - start + 1e-5 < 3.5) world.frame(1.0f / 60);
        ASSERT_EQ(world.scene_name(), "PlayArea");
    }

    LogCapture log;
    engine::World world;
    engine::StoreCommitSystem store_commit;
    GameStart scenes{world};
};

TEST_F(RecordedDrive, Level1InputsStillReachTheFinishGate) {
    reach_the_drive();
    Game_Manager* gm = Game_Manager::instance.get();
    ASSERT_NE(gm, nullptr);
    VehicleController& vc = *gm->busController;
    const double start = Time::time();

    if (std::getenv("BUS_WRITE_DRIVE")) {
        SceneObject* track = world.find("Level_1");
        ASSERT_NE(track, nullptr);
        auto line = road::road_centre_line(*track);
        std::vector<Transform*> obstacles;
        std::vector<Collider*> cols;
        track->get_components_in_children<Collider>(cols, true);
        for (Collider* c : cols)
            if (c->object().tag() == "Obstacle") obstacles.push_back(&c->transform());
        std::ofstream out(kInputs);
        out << "# Level 1 from the spawn to the finish gate, recorded by "
               "tests/app/recorded_drive_test.cpp\n";
        vc.external_input = true;
        Step last{-1, -9};
        for (int f = 0; f < 60 * 120 && !won(*gm); ++f) {
            Step s = pilot(vc, line, obstacles);
            char buf[64];
            const double t = Time::time() - start;
            if (s.gas != last.gas)
                std::snprintf(buf, sizeof buf, "%.6f gas %g\n", t, s.gas), out << buf;
            if (s.steer != last.steer)
                std::snprintf(buf, sizeof buf, "%.6f steer %g\n", t, s.steer), out << buf;
            vc.gas_input = s.gas;
            vc.steer_input = s.steer;
            last = s;
            world.frame(1.0f / 60);
        }
        ASSERT_TRUE(won(*gm)) << "the pilot did not finish; nothing usable was recorded";
        return;
    }

    std::vector<DriveCommand> commands;
    std::string error;
    ASSERT_TRUE(load_drive_commands(kInputs, commands, error)) << error;
    auto& driver = vc.object().add_component<ScriptedDriver>();
    driver.controller = vc.handle<Component>();
    driver.commands = commands;
    driver.start_time = start;
    while (!gm->gameOver && Time::time() - start < 120) world.frame(1.0f / 60);
    EXPECT_TRUE(won(*gm)) << "the run stopped without a win";
    EXPECT_EQ(gm->controls_Panel->totalLife, 3) << "an obstacle was hit on the way";
    Vec3 p = vc.transform().position();
    Vec3 gate = gm->finishGate->transform().position();
    EXPECT_LT(Vec3::distance(p, gate), 15) << "stopped at " << p.x << "," << p.y << "," << p.z;
}

}  // namespace
