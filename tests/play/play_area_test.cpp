// The real "PlayArea" scene, headless: a run built from the stored choices, the bus's track
// events, the HUD's countdown and lives, the pause, the endless ring and the distance counter.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetLoader.h"
#include "harness/GameTest.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "play/CarDrive.h"
#include "play/Controls_Panel.h"
#include "play/Crashed_Panel.h"
#include "play/DistanceCounter.h"
#include "play/Game_Manager.h"
#include "progress/ProgressKeys.h"
#include "scenes/PlayAreaScene.h"
#include "store/TempDir.h"

namespace {

using game_test::GameTest;

// Runs the PlayArea scene from seeded stored choices, frame by frame, and reads the outcome from
// scene objects, HUD labels, the log and the stored values. The fixture's start functions seed,
// load and run one frame, so expected values already include that frame. Its helpers cause track
// events by placing objects on the bus and letting the physics report them. Tests that need other
// stored values seed and load for themselves, and a derived fixture first switches the game to a
// damaged copy of the assets.
constexpr const char* kHud = "Canvas/HUD";

// The accessors go through Game_Manager::instance on every call, so they need a loaded play scene.
// Loops that load the scene again also fetch their references again, since the old ones belong to
// the earlier load.
class PlayArea : public GameTest {
  protected:
    void start_level(int level, int target = 90) {
        seed({{"Mode", 0}, {"Level", level}, {"TargetTime", target}, {"SelectedBus", 0}});
        load_scene("PlayArea");
        step();
    }
    void start_endless() {
        // The stored target of 50 s must have no effect in this mode: the endless test expects a
        // countdown from 360 s, so a run that used the target by mistake would show.
        seed({{"Mode", 1}, {"Level", 1}, {"TargetTime", 50}, {"SelectedBus", 0}});
        load_scene("PlayArea");
        step();
    }
    Game_Manager& gm() { return *Game_Manager::instance; }
    Controls_Panel& hud() { return *gm().controls_Panel; }
    CarDrive& bus() { return *gm().carScript; }
    Transform& bus_transform() { return gm().car->transform(); }
    RigidBody& bus_body() { return *gm().car->get_component<RigidBody>(); }
    // One frame with the key just pressed, then the key let go.
    void press_key(Key key) {
        InputState st;
        // Both flags are set: key says the key is held, key_down that it went down in this frame.
        // The state is emptied after the step without running another frame, so a caller that
        // needs the release to be seen has to step once more.
        st.key[static_cast<int>(key)] = st.key_down[static_cast<int>(key)] = true;
        Input::set_state(st);
        step();
        Input::set_state(InputState{});
    }

    // Puts the bus far above the track, at rest, heading +z (nothing below it).
    void lift_bus(float height = 400) {
        bus_transform().set_position({0, height, -12});
        bus_transform().set_rotation(Quat::identity());
        // Speed from earlier driving would otherwise carry over into the fall. A test that wants
        // the bus to move in the air sets the velocity after this call.
        bus_body().set_velocity(Vec3::zero());
    }
    // Moves a trigger onto the bus and runs a frame so the physics reports the entry.
    void touch(SceneObject& trigger) {
        // The trigger comes to the bus, so the bus keeps its place on the track. The trigger stays
        // there afterwards unless its handler hides it, so a test that uses it again must first
        // move it away.
        trigger.transform().set_position(bus_transform().position());
        step(2);
    }
    // A loose box tagged "Obstacle" dropped onto the bus's roof.
    SceneObject& obstacle_on_bus(const std::string& name) {
        SceneObject* o = SceneObject::create(name).get();
        o->set_tag("Obstacle");
        // The box starts 2.2 units above the bus's position and falls the rest of the way with its
        // own body, so the hit arrives as a collision some frames later. Callers therefore run
        // half a second before they look.
        o->transform().set_position(bus_transform().position() + Vec3{0, 2.2f, 0});
        o->add_component<Collider>().size = {1, 1, 1};
        o->add_component<RigidBody>();
        return *o;
    }
};

TEST_F(PlayArea, BusSpawnsAtTheSamePoseInBothModes) {
    for (bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless" : "level");
        endless ? start_endless() : start_level(1);
        // The save point starts out as the spawn pose, so it is already set before the first
        // checkpoint is touched.
        EXPECT_EQ(bus().SavePoint, Vec3(0, 1.6f, -12));
        EXPECT_FLOAT_EQ(bus().RotateValue, 0);
        EXPECT_EQ(gm().busController->semi_automatic_gear, true);
    }
}

TEST_F(PlayArea, LevelRunShowsItsLevelAndItsCheckpointsAndHidesTheCoins) {
    start_level(2, 90);
    EXPECT_TRUE(object_at("Checkpoints/2")->active_self());
    EXPECT_FALSE(object_at("Checkpoints/1")->active_self());
    EXPECT_GT(object_at("Checkpoints/2")->transform().child_count(), 0u);
    EXPECT_FALSE(object_at(std::string(kHud) + "/CashGroup")->active_self());
    EXPECT_FALSE(object_at(std::string(kHud) + "/DistanceGroup")->active_self());
    EXPECT_TRUE(object_at(std::string(kHud) + "/LevelGroup")->active_self());
    EXPECT_TRUE(object_at(std::string(kHud) + "/TimeBar")->active_self());
    EXPECT_FALSE(object_at(std::string(kHud) + "/TimerBox")->active_self());
    EXPECT_EQ(label(std::string(kHud) + "/LevelGroup/LevelNo"), "2");
    // One frame of 1/60 s has run, which leaves about 89.98 s, and the label drops the fraction:
    // 01:29 rather than 01:30.
    EXPECT_EQ(label(std::string(kHud) + "/TimerGroup/Timer"), "01:29");
    // The fill step is a seventh of the target time, here 90 / 7, or about 12.86 s.
    EXPECT_FLOAT_EQ(hud().timerFill, 90.0f / 7);
    EXPECT_EQ(gm().targetCounter_value(), 90);
    ASSERT_EQ(gm().rewardPoints.size(), 45u);
    EXPECT_GT(gm().rewardPoints[1], 0);
    // The list counts from 0 and levels from 1, so index 44 is level 45, and index 1 above is
    // level 2.
    EXPECT_EQ(gm().rewardPoints[44], engine::load_level_info("Maps/Level_45").reward);
}

// Every level's set and reward against a full read of its file, whether the files were read
// when the play scene was built or ahead, from the loading screen on.
TEST_F(PlayArea, EveryLevelsCheckpointSetAndRewardAreThoseOfItsFile) {
    for (bool through_loading : {false, true}) {
        SCOPED_TRACE(through_loading ? "through the loading screen" : "the play scene at once");
        // Drops what earlier loads have read, so that each pass has to read the level files by its
        // own route.
        forget_level_infos();
        seed({{"Mode", 0}, {"Level", 7}, {"TargetTime", 90}, {"SelectedBus", 0}});
        if (through_loading) {
            load_scene("Loading");
            // The bound of 600 frames, 10 s of game time, ends the loop if the loading screen
            // never moves on; the scene name is then asserted below.
            for (int f = 0; f < 600 && world.scene_name() != "PlayArea"; ++f) step();
        } else {
            load_scene("PlayArea");
        }
        ASSERT_EQ(world.scene_name(), "PlayArea");
        ASSERT_EQ(gm().map_SavePoints.size(), 45u);
        ASSERT_EQ(gm().rewardPoints.size(), 45u);
        for (int n = 1; n <= 45; ++n) {
            SCOPED_TRACE("level " + std::to_string(n));
            // The expected values come from a direct read of the file, independent of what the
            // scene built from it.
            const engine::LevelInfo info = engine::load_level_info(ProgressKeys::LevelTrackPath(n));
            ASSERT_TRUE(info.ok()) << info.error;
            EXPECT_EQ(gm().rewardPoints[n - 1], info.reward);
            SceneObject* set = object_at("Checkpoints/" + std::to_string(n));
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(gm().map_SavePoints[n - 1].get(), set);
            ASSERT_EQ(set->transform().child_count(), info.checkpoints.size());
            for (size_t k = 0; k < info.checkpoints.size(); ++k) {
                Transform& cp = *set->transform().child(k);
                EXPECT_EQ(cp.object().name(), "Checkpoint_" + std::to_string(k + 1));
                EXPECT_EQ(cp.local_position(), info.checkpoints[k].position);
                // The comparison below is exact, so this must build the rotation with the same
                // steps as the scene does: Euler angles first, then normalizing. A turn about y
                // alone shows in w and y.
                const Quat yaw = Quat::euler({0, info.checkpoints[k].yaw, 0}).normalized();
                EXPECT_EQ(cp.local_rotation().w, yaw.w);
                EXPECT_EQ(cp.local_rotation().y, yaw.y);
            }
        }
    }
}

TEST_F(PlayArea, EndlessRunNamesItsSevenSectionsAndStartsWithSixMinutesOfFuel) {
    start_endless();
    ASSERT_EQ(gm().endlessMaps.size(), 7u);
    // Each section's name is its index in the list; the pooling tests rely on this when they look
    // up a section's trigger by number.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(gm().endlessMaps[k]->name(), std::to_string(k));
    EXPECT_FALSE(object_at(std::string(kHud) + "/LevelGroup")->active_self());
    EXPECT_TRUE(object_at(std::string(kHud) + "/CashGroup")->active_self());
    EXPECT_FALSE(object_at(std::string(kHud) + "/TimeBar")->active_self()) << "as the scene has it";
    EXPECT_TRUE(object_at(std::string(kHud) + "/TimerBox")->active_self());
    EXPECT_EQ(label(std::string(kHud) + "/TimerGroup/Timer"), "05:59");
    // The countdown starts at 360 s and one frame has been taken off, which is also why the label
    // reads 05:59.
    EXPECT_FLOAT_EQ(hud().timerCounter, 360 - 1.0f / 60);
    EXPECT_FLOAT_EQ(hud().timerCounterLevel, 0) << "no stopwatch in endless mode";
}

TEST_F(PlayArea, LevelCheckpointMovesTheSavePointForGood) {
    start_level(1);
    SceneObject& set = *object_at("Checkpoints/1");
    // With the set turned by 10 degrees and the checkpoint by 25 within it, the world yaw is 35. A
    // result of 25 below can then come only from the local angle.
    set.transform().set_euler_angles({0, 10, 0});  // so that local and world yaw differ
    SceneObject& cp = set.transform().child(0)->object();
    cp.transform().set_local_euler_angles({0, 25, 0});
    touch(cp);
    Vec3 at = cp.transform().position();
    EXPECT_FALSE(cp.active_self());
    EXPECT_NEAR(bus().SavePoint.x, at.x, 1e-4);
    // The save point lies 1 unit above the checkpoint, so a bus put back there drops onto the road
    // instead of starting inside it.
    EXPECT_NEAR(bus().SavePoint.y, at.y + 1, 1e-4);
    EXPECT_NEAR(bus().SavePoint.z, at.z, 1e-4);
    EXPECT_NEAR(bus().RotateValue, 25, 1e-3) << "level mode keeps the local yaw";
    run_seconds(2);
    EXPECT_FALSE(cp.active_self()) << "a level checkpoint does not come back";
}

TEST_F(PlayArea, EndlessCheckpointTakesTheWorldYawAndThePreviousOneComesBack) {
    start_endless();
    SceneObject& a = *object_at("3/Checkpoint_1");
    SceneObject& b = *object_at("4/Checkpoint_1");
    a.transform().set_euler_angles({0, 40, 0});
    // The section's 15 degrees and the checkpoint's own 20 add up to a world yaw of 35, the value
    // expected after the second touch; the local yaw would give 20.
    object_at("4")->transform().set_euler_angles({0, 15, 0});
    b.transform().set_local_euler_angles({0, 20, 0});
    touch(a);
    EXPECT_FALSE(a.active_self());
    EXPECT_NEAR(bus().RotateValue, 40, 1e-3);
    EXPECT_EQ(bus().oldCheckpoint.get(), &a);
    // Out of the way also so that it cannot be collected again when it comes back: a touch there
    // would hide it once more and spoil the last checks.
    a.transform().set_position({0, -500, 0});  // passed: the bus drives on
    touch(b);
    EXPECT_NEAR(bus().RotateValue, 35, 1e-3) << "endless mode takes the world yaw";
    EXPECT_EQ(bus().oldCheckpoint.get(), &b);
    // The wait runs from the touch of b. Together with the two frames in touch(), this reaches
    // about 0.93 s, just short of the 1 s delay, and the next 0.2 s goes past it.
    run_seconds(0.9f);
    EXPECT_FALSE(a.active_self());
    run_seconds(0.2f);
    EXPECT_TRUE(a.active_self()) << "the previous checkpoint is back 1 s later";
    EXPECT_FALSE(b.active_self());
}

TEST_F(PlayArea, ObstacleHitsTakeOneLifeEachAndTheSameObstacleCountsOnceIn2Seconds) {
    start_level(1);
    SceneObject& first = obstacle_on_bus("Crate");
    run_seconds(0.5f);
    // A run starts with 3 lives, so a single hit leaves 2.
    EXPECT_EQ(hud().totalLife, 2);
    EXPECT_EQ(label(std::string(kHud) + "/LifeGroup/Life"), "2");
    // Taking the tag off is what keeps a box still lying on the roof from costing another life
    // during the 2 s.
    EXPECT_EQ(first.tag(), "Untagged");
    run_seconds(2);
    EXPECT_EQ(first.tag(), "Obstacle") << "the obstacle counts again after 2 s";
    EXPECT_EQ(hud().totalLife, 2);
}

TEST_F(PlayArea, FourthObstacleHitWithNoLifeLeftOpensTheCrashPanel) {
    start_level(1);
    const char* lives[] = {"2", "1", "0"};
    for (int i = 0; i < 3; ++i) {
        // Each hit needs a new box, because one that has just hit is not counted again for 2 s.
        // The label goes from 3 to 2, 1 and 0 without a crash; only the next hit, with nothing
        // left to take, ends the run.
        obstacle_on_bus("Crate" + std::to_string(i));
        run_seconds(0.5f);
        EXPECT_EQ(label(std::string(kHud) + "/LifeGroup/Life"), lives[i]);
        EXPECT_FALSE(object_at("Canvas/Crashed_Panel")->active_self());
    }
    obstacle_on_bus("Crate3");
    run_seconds(0.5f);
    EXPECT_TRUE(gm().gameOver);
    EXPECT_TRUE(object_at("Canvas/Crashed_Panel")->active_self());
    EXPECT_EQ(gm().crashed_Panel->crashed, 3) << "a crash by obstacles leaves the respawns alone";
}

TEST_F(PlayArea, HazardOpensTheCrashPanelAtOnceEvenWithFreeRespawnsLeft) {
    start_level(1);
    ASSERT_EQ(gm().crashed_Panel->crashed, 3) << "the scene starts the allowance at 3";
    SceneObject& hazard = *SceneObject::create("Flame").get();
    hazard.set_tag("Particle");
    auto& flame = hazard.add_component<Collider>();
    flame.shape = ColliderShape::Capsule;
    flame.is_trigger = true;
    // The hazard first spends a frame far below the track, so the physics knows it as apart from
    // the bus and the move in touch() counts as an entry.
    hazard.transform().set_position({0, -100, 0});
    step();
    touch(hazard);
    EXPECT_TRUE(gm().gameOver);
    // The whole allowance of 3 goes at once, unlike a fall, which takes one respawn at a time.
    EXPECT_EQ(gm().crashed_Panel->crashed, 0);
    EXPECT_TRUE(object_at("Canvas/Crashed_Panel")->active_self());
}

TEST_F(PlayArea, MoreThanFourSecondsInTheAirUsesAFreeRespawnAndPutsTheBusBack) {
    start_level(1);
    SceneObject& cp = object_at("Checkpoints/1")->transform().child(0)->object();
    // Collecting a checkpoint first moves the save point off the spawn, so the position checks at
    // the end tell a return to the checkpoint from a return to the start.
    touch(cp);
    const Vec3 save = bus().SavePoint;
    lift_bus();
    run_seconds(3.9f);
    EXPECT_FALSE(gm().gameOver) << "a jump of 3.9 s is no fall";
    // The two waits add up to 4.1 s and so bracket the 4 s limit: nothing at 3.9 s, the fall
    // handled by 4.1 s.
    run_seconds(0.2f);
    EXPECT_TRUE(gm().gameOver) << "timers stop while the bus falls on";
    EXPECT_EQ(gm().crashed_Panel->crashed, 2);
    EXPECT_FALSE(object_at("Canvas/Crashed_Panel")->active_self()) << "no panel for a free respawn";
    // The fall timer must start again from 0, or the time already counted would run into the next
    // fall.
    EXPECT_FLOAT_EQ(bus().fall_timer(), 0);
    run_seconds(2);
    EXPECT_FALSE(gm().gameOver);
    Vec3 p = bus_transform().position();
    // The tolerances leave room for the bus settling on its wheels after it has been put back, as
    // 2 s have passed by now.
    EXPECT_NEAR(p.x, save.x, 0.5f);
    EXPECT_NEAR(p.z, save.z, 0.5f);
    EXPECT_LT(std::fabs(p.y - save.y), 1.5f) << "back 1 unit above the checkpoint, dropping";
    EXPECT_NEAR(bus_transform().euler_angles().y, bus().RotateValue, 1)
        << "upright, facing the checkpoint";
}

TEST_F(PlayArea, TimeUpAtZeroAndTheStopwatchHoldsOnThatFrame) {
    start_level(1, 2);
    // The limit of 5 s ends the loop if the 2 s countdown never stops the run; the check after the
    // loop then fails instead of the test hanging.
    while (!gm().gameOver && Time::time() < 5) {
        const float before = hud().timerCounterLevel;
        step();
        if (gm().gameOver) {
            // On the frame that ends the run the stopwatch must keep its value from the frame
            // before, so the finishing frame adds no time to it.
            EXPECT_FLOAT_EQ(hud().timerCounterLevel, before);
        }
    }
    EXPECT_TRUE(gm().gameOver);
    EXPECT_LE(hud().timerCounter, 0);
    EXPECT_EQ(label(std::string(kHud) + "/TimerGroup/Timer"), "00:00");
    EXPECT_TRUE(object_at("Canvas/TimeUp_Panel")->active_self());
    const float stopwatch = hud().timerCounterLevel;
    run_seconds(1);
    EXPECT_FLOAT_EQ(hud().timerCounterLevel, stopwatch) << "the stopwatch stays stopped";
}

TEST_F(PlayArea, AStoppedRunEasesTheBusToAHaltAndTheChaseCameraLooksBack) {
    start_level(1);
    VehicleController& vc = *gm().busController;
    // Lets the test set the pedals itself instead of having them read from the keyboard or the
    // touch controls.
    vc.external_input = true;
    vc.gas_input = 1;
    run_seconds(4);
    VehicleCamera& cam = *VehicleCamera::instance();
    cam.ChangeCamera(VehicleCamera::Mode::ThirdPerson);
    EXPECT_FALSE(cam.looking_back());
    const float moving = bus_body().velocity().length();
    ASSERT_GT(moving, 5);
    // Only the flag is set, with no panel opened, so what follows is the effect of the flag alone.
    gm().gameOver = true;
    step();
    EXPECT_TRUE(cam.looking_back());
    // The test still has the pedal at 1, so a 0 here shows that the stopped run cleared it.
    EXPECT_FLOAT_EQ(vc.gas_input, 0);
    run_seconds(1);
    EXPECT_LT(bus_body().velocity().length(), moving * 0.5f);
    gm().gameOver = false;
    step();
    EXPECT_FALSE(cam.looking_back());
}

TEST_F(PlayArea, PauseStopsTimeOneSecondAfterThePressAndResumeGivesItBack) {
    start_level(1);
    ASSERT_TRUE(click(std::string(kHud) + "/PauseButton"));
    EXPECT_FLOAT_EQ(AudioSettings::listener_volume(), 0);
    EXPECT_TRUE(object_at("Canvas/Pause_Panel")->active_self());
    // 0.95 s and then 0.1 s more bracket the 1 s delay: time still runs after the first wait and
    // stands still after the second.
    run_seconds(0.95f);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1) << "the game runs on, muted, for 1 s";
    run_seconds(0.1f);
    EXPECT_FLOAT_EQ(Time::time_scale(), 0);
    const float left = hud().timerCounter;
    step(30);
    EXPECT_FLOAT_EQ(hud().timerCounter, left) << "the countdown stops with time";
    ASSERT_TRUE(click("Canvas/Pause_Panel/ResumeButton"));
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
    EXPECT_FLOAT_EQ(AudioSettings::listener_volume(), 1);
    // The panel plays its closing clip before it goes inactive, so its state is read only after a
    // wait; the same second gives the countdown time to fall.
    run_seconds(1);
    EXPECT_FALSE(object_at("Canvas/Pause_Panel")->active_self());
    EXPECT_LT(hud().timerCounter, left);
}

TEST_F(PlayArea, ResumeWithinTheFirstSecondDropsThePendingStop) {
    start_level(1);
    ASSERT_TRUE(click(std::string(kHud) + "/PauseButton"));
    run_seconds(0.5f);
    ASSERT_TRUE(click("Canvas/Pause_Panel/ResumeButton"));
    // By now 2.5 s have passed since the pause button was pressed, well beyond the moment when the
    // stop would have come.
    run_seconds(2);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1) << "time never stops with the pause panel closed";
    EXPECT_FALSE(object_at("Canvas/Pause_Panel")->active_self());
}

TEST_F(PlayArea, PKeyPausesARunButNotAStoppedOne) {
    auto press_p = [&] {
        press_key(Key::P);
        step();
    };
    start_level(1);
    gm().gameOver = true;  // as when a run-ending panel has opened
    press_p();
    EXPECT_FALSE(object_at("Canvas/Pause_Panel")->active_self()) << "no pause under a panel";
    // The same key now has to open the panel, which shows that the flag held it back before and
    // not a press that went unnoticed.
    gm().gameOver = false;
    press_p();
    EXPECT_TRUE(object_at("Canvas/Pause_Panel")->active_self());
}

TEST_F(PlayArea, PooledSectionsMoveInTurnAndWrapAfterTheSeventh) {
    start_endless();
    auto pose = [&](int k) { return gm().endlessMaps[k]->transform().position(); };
    // Entering section k moves section k - 1; the eighth accepted trigger moves section 0 again.
    const int entered[] = {1, 2, 3, 4, 5, 6, 0, 1};
    const int moved[] = {0, 1, 2, 3, 4, 5, 6, 0};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("pooling " + std::to_string(i + 1));
        Vec3 before = pose(moved[i]);
        SceneObject& trigger = *object_at(std::to_string(entered[i]) + "/PoolTrigger");
        // A trigger that points too far away from the bus's heading is ignored, so it is first
        // turned to match the bus.
        trigger.transform().set_rotation(bus_transform().rotation());
        touch(trigger);
        EXPECT_GT(Vec3::distance(before, pose(moved[i])), 1.0f);
        // The number counts accepted triggers modulo 7: the first gives 1, the seventh (i = 6)
        // wraps to 0, and the eighth gives 1 again.
        EXPECT_EQ(gm().MapPoolNo, (i + 1) % 7);
        EXPECT_EQ(gm().MapPoolName, std::to_string((i + 1) % 7));
        // Taken off the bus, and two frames run, so the physics sees the contact end before the
        // next trigger is brought in.
        trigger.transform().set_position({0, -500, 0});
        step(2);
    }
}

TEST_F(PlayArea, PoolingTriggerIsIgnoredBackwardsOrOnTheNamedSection) {
    start_endless();
    SceneObject& trigger = *object_at("1/PoolTrigger");
    struct Case {
        const char* what;
        float yaw;  // of the trigger against the bus
        int moves;
    } cases[] = {{"backwards", 180, 0}, {"16 degrees off", 16.5f, 0}, {"15 degrees off", 15.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gm().MapPoolNo = 0;
        // A name that no section bears, so that within this loop the angle alone decides whether
        // the trigger is accepted.
        gm().MapPoolName = "Start";
        trigger.transform().set_euler_angles({0, c.yaw, 0});
        touch(trigger);
        EXPECT_EQ(gm().MapPoolNo, c.moves);
        trigger.transform().set_position({0, -500, 0});
        step(2);
    }
    // Now "1" is named: its trigger moves nothing more.
    trigger.transform().set_euler_angles({0, 0, 0});
    // The last case left the name at "1". The trigger is now well aligned, so only the name can be
    // what stops it from moving the number on to 2.
    touch(trigger);
    EXPECT_EQ(gm().MapPoolNo, 1);
}

// A stored total beyond the int range keeps the whole count at the int limit instead of wrapping.
TEST_F(PlayArea, AHugeStoredDistanceKeepsTheWholeCountAtTheIntLimit) {
    // A float can hold 3.4e38, but an int ends at 2147483647, and converting a float that does not
    // fit is undefined in C++. The count therefore has to be limited before the conversion.
    seed({{"Mode", 1},
          {"SelectedBus", 0},
          {"Veltrano_Bus_Total_Distance", 3.4e38f},
          {"FirstTimeBusVeltrano", 123456}});
    load_scene("PlayArea");
    VehicleController& vc = *gm().busController;
    vc.external_input = true;
    vc.gas_input = 1;
    // The bus has to cover some ground, since the whole count is worked out as distance is added.
    run_seconds(4);
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Distance"), std::numeric_limits<int32_t>::max());
}

TEST_F(PlayArea, DistanceCountsOnlyOnTheGroundAndPays40CoinsPer2Units) {
    seed({{"Mode", 0},
          {"Level", 1},
          {"TargetTime", 90},
          {"SelectedBus", 0},
          {"Veltrano_Bus_Total_Distance", 10.5f},
          {"Veltrano_Bus_Total_Cash", 100},
          {"FirstTimeBusVeltrano", 123456}});
    load_scene("PlayArea");
    VehicleController& vc = *gm().busController;
    vc.external_input = true;
    vc.gas_input = 1;
    run_seconds(6);
    auto* counter = find_object_of_type<DistanceCounter>();
    ASSERT_NE(counter, nullptr);
    ASSERT_GT(counter->distance, 0.01f);
    EXPECT_EQ(component_at<Text>(std::string(kHud) + "/DistanceGroup/DistanceText")->text,
              Format::number(counter->distance, "F2") + " KM");
    EXPECT_FLOAT_EQ(PrefStore::get_float("Veltrano_Bus_Total_Distance"), 10.5f + counter->distance);
    // The whole count drops the fraction: 10.5 plus the distance of this short drive is still
    // below 11.
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Distance"), 10);

    // Leaves the meter a hair short of its limit, so the next bit of driving passes 2 units and
    // brings an award within the half second.
    counter->tempDistance = 1.9999f;
    run_seconds(0.5f);
    // Exactly 40 means one award in the whole run: none during the 6 s before, and no second one
    // after the meter started again from 0.
    EXPECT_EQ(gm().totalCashinfreeMode_value(), 40) << "a level run pays distance coins too";
    EXPECT_EQ(label(std::string(kHud) + "/CashGroup/CashText"), "40");
    // The stored total grows by the same award, from the seeded 100 to 140, while the run's own
    // count started at 0.
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 140);

    // In the air nothing counts.
    lift_bus();
    // The bus flies forward at 25 units per second, so the distance would clearly grow if movement
    // in the air were counted.
    bus_body().set_velocity({0, 0, 25});
    // Gives the bus two frames to register that it has left the ground before the distance is
    // noted for comparison.
    step(2);
    const float before = counter->distance;
    run_seconds(1);
    EXPECT_FALSE(bus().Hited);
    EXPECT_FLOAT_EQ(counter->distance, before);
}

TEST_F(PlayArea, GearButtonTogglesReverseAndTheSteeringButtonCyclesTheStoredMode) {
    start_level(1);
    RectTransform& lever =
        *component_at<RectTransform>(std::string(kHud) + "/GearButton/GearLever");
    ASSERT_FLOAT_EQ(lever.pivot.x, 0.7f);
    click(std::string(kHud) + "/GearButton");
    EXPECT_FLOAT_EQ(lever.pivot.x, 0.24f);
    EXPECT_FLOAT_EQ(lever.pivot.y, -0.1f);
    // The lever jumps at the click, but the gearbox takes a while to shift, so the gear itself is
    // read a second later.
    run_seconds(1);
    EXPECT_EQ(gm().busController->current_gear(), -1);
    click(std::string(kHud) + "/GearButton");
    run_seconds(1);
    EXPECT_FLOAT_EQ(lever.pivot.x, 0.7f);
    EXPECT_EQ(gm().busController->current_gear(), 0);

    // The stored mode starts at 0, so the clicks store 1, 2 and then 0 again; this list gives the
    // setting that belongs to each, ending with TouchScreen for 0.
    const MobileController modes[] = {MobileController::SteeringWheel, MobileController::Gyro,
                                      MobileController::TouchScreen};
    for (int i = 0; i < 3; ++i) {
        click(std::string(kHud) + "/SteeringButton");
        EXPECT_EQ(PrefStore::get_int("Controller"), (i + 1) % 3);
        EXPECT_EQ(VehicleSettings::instance().mobile_controller, modes[i]);
    }
}

// Reverse chosen on the HUD's gear button or with R (the key presses that button): gas backs the
// bus up, well past the semi-automatic box's 0.25 s, until drive is chosen again; the lever
// shows the gear the bus is in, also after the box reversed by itself under the held brake.
TEST_F(PlayArea, ChosenReverseBacksUpUnderGasAndTheLeverFollowsTheBusesGear) {
    auto hold = [&](Key k, float seconds) {
        InputState st;
        // Only the held flag is set and not key_down, so this acts as a pedal kept down and not as
        // a fresh press.
        st.key[static_cast<int>(k)] = true;
        Input::set_state(st);
        run_seconds(seconds);
        Input::set_state(InputState{});
    };
    auto press_r = [&] { press_key(Key::R); };
    auto click_gear = [&] { ASSERT_TRUE(click(std::string(kHud) + "/GearButton")); };
    // The speed along the bus's own heading, with its sign: above 0 is forward and below 0 is
    // backing up, which the plain length of the velocity could not tell apart.
    auto along = [&] { return Vec3::dot(bus_body().velocity(), bus_transform().forward()); };
    const struct {
        const char* way;
        std::function<void()> choose;
    } ways[] = {{"gear button", click_gear}, {"R key", press_r}};
    // Both ways of choosing go through the same steps on a fresh run, so the key cannot drift
    // apart from the button.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        start_level(1);
        VehicleController& vc = *gm().busController;
        RectTransform& lever = *hud().gearPivot;
        run_seconds(1);
        w.choose();
        run_seconds(0.5f);
        EXPECT_EQ(vc.current_gear(), -1);
        EXPECT_FLOAT_EQ(lever.pivot.x, 0.24f);
        hold(Key::W, 3);
        EXPECT_EQ(vc.current_gear(), -1) << "the semi-automatic box must not shift to drive";
        EXPECT_LT(along(), -2.0f) << "gas backs up";
        EXPECT_FLOAT_EQ(lever.pivot.x, 0.24f);
        hold(Key::S, 3);  // in a chosen reverse the brake brakes
        // A chosen reverse takes S as the brake, so the bus must come to rest; if the pedals were
        // swapped as in the box's own reverse, it would go on backing up.
        EXPECT_NEAR(along(), 0.0f, 0.5f);
        EXPECT_EQ(vc.current_gear(), -1);

        // The same action toggles, so choosing once more returns to drive.
        w.choose();
        run_seconds(0.5f);
        EXPECT_EQ(vc.current_gear(), 0);
        EXPECT_FLOAT_EQ(lever.pivot.x, 0.7f);
        hold(Key::W, 2);
        EXPECT_GT(along(), 2.0f) << "drive again: gas goes forward";
        EXPECT_FLOAT_EQ(lever.pivot.x, 0.7f);
        EXPECT_FLOAT_EQ(lever.pivot.y, -0.1f);
        // A player back in drive has the semi-automatic box again: the brake held at rest
        // reverses by itself, and the lever moves with it.
        hold(Key::S, 4);
        EXPECT_EQ(vc.current_gear(), -1);
        // The 4 s have to cover both braking from the forward drive above and building up speed
        // backwards.
        EXPECT_LT(along(), -1.0f) << "in the box's own reverse the brake pedal backs up";
        EXPECT_FLOAT_EQ(lever.pivot.x, 0.24f);
    }
}

// R goes through the gear button: not while the pause panel or a run-ending panel is up.
TEST_F(PlayArea, RKeyShiftsOnlyWhileTheGearButtonCouldBePressed) {
    auto press_r = [&] {
        press_key(Key::R);
        run_seconds(0.5f);
    };
    start_level(1);
    VehicleController& vc = *gm().busController;
    gm().gameOver = true;
    press_r();
    // The selected gear is the choice itself, so even a shift that was accepted but had not yet
    // reached the gearbox would show here.
    EXPECT_EQ(vc.selected_gear(), 0) << "no shift under a run-ending panel";
    gm().gameOver = false;
    ASSERT_TRUE(click(std::string(kHud) + "/PauseButton"));
    // This takes about half a second, less than the pause's 1 s delay, so time is still running:
    // it is the open panel that blocks the key and not a stopped clock.
    press_r();
    EXPECT_EQ(vc.selected_gear(), 0) << "no shift under the pause panel";
    ASSERT_TRUE(click("Canvas/Pause_Panel/ResumeButton"));
    run_seconds(1);
    press_r();
    EXPECT_EQ(vc.current_gear(), -1);
    EXPECT_FLOAT_EQ(hud().gearPivot->pivot.x, 0.24f);
}

// The lever's knob moves between its two positions inside the gear button's box.
TEST_F(PlayArea, GearKnobStaysInsideItsBoxInBothPositions) {
    start_level(1);
    RectTransform& lever = *hud().gearPivot;
    // Both rectangles are taken in canvas coordinates, so they can be compared directly although
    // the lever is a child of the button.
    const Rect box = component_at<RectTransform>(std::string(kHud) + "/GearButton")->canvas_rect();
    for (float pivot : {0.7f, 0.24f}) {
        // Sets the pivots for drive and for reverse directly, which tests the layout without
        // waiting for a shift.
        lever.pivot = {pivot, -0.1f};
        const Rect knob = lever.canvas_rect();
        EXPECT_GE(knob.x, box.x) << pivot;
        EXPECT_LE(knob.x + knob.width, box.x + box.width) << pivot;
        EXPECT_GE(knob.y, box.y) << pivot;
        EXPECT_LE(knob.y + knob.height, box.y + box.height) << pivot;
    }
}

TEST_F(PlayArea, BadStoredChoicesFallBackToLevel1AndBus0WithAClearLine) {
    seed({{"Mode", 0}, {"Level", 99}, {"TargetTime", 60}, {"SelectedBus", 7}});
    load_scene("PlayArea");
    step();
    EXPECT_TRUE(log.contains("stored level 99 is outside 1 to 45"));
    EXPECT_TRUE(log.contains("stored bus 7 has no file"));
    EXPECT_EQ(gm().level(), 1);
    // The level that was replaced is written back to the store, while the bus number below is
    // replaced for this run only.
    EXPECT_EQ(PrefStore::get_int("Level"), 1);
    EXPECT_EQ(PrefStore::get_int("SelectedBus"), 7) << "the garage's choice is left as it was";
    EXPECT_TRUE(object_at("Checkpoints/1")->active_self());
    EXPECT_TRUE(gm().run_built());
}

// A copy of the game data with level 3's file gone and level 2 stripped of its finish-gate
// marker and its checkpoints.
class DamagedLevels : public PlayArea {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // All the damage is done to a copy in the test's own folder, so the shared assets stay
        // whole for the other tests.
        fs::copy(BUS_ASSET_DIR, dir.path() / "assets", fs::copy_options::recursive);
        fs::remove(dir.path() / "assets/Maps/Level_3.json");
        const fs::path level2 = dir.path() / "assets/Maps/Level_2.json";
        std::ifstream in(level2);
        nlohmann::json j = nlohmann::json::parse(in);
        j["checkpoints"] = nlohmann::json::array();
        auto& nodes = j["root"]["children"];
        // erase() returns the iterator after the removed node, so the loop moves on by hand only
        // when it keeps one.
        for (auto it = nodes.begin(); it != nodes.end();)
            it = (*it)["name"] == "FinishGatePosition" ? nodes.erase(it) : it + 1;
        std::ofstream(level2) << j.dump();
        // Level 4 with an unknown key deep in its track, level 5 cut short.
        const fs::path level4 = dir.path() / "assets/Maps/Level_4.json";
        std::ifstream in4(level4);
        nlohmann::json j4 = nlohmann::json::parse(in4);
        j4["root"]["children"].back()["colour"] = 1;
        std::ofstream(level4) << j4.dump();
        const fs::path level5 = dir.path() / "assets/Maps/Level_5.json";
        std::string text5;
        {
            // The inner block closes the stream before the same file is cut and written again
            // below.
            std::ifstream in5(level5);
            text5.assign(std::istreambuf_iterator<char>(in5), {});
        }
        // Half of a JSON object lacks at least its closing brace, so the parser is sure to fail on
        // it.
        std::ofstream(level5, std::ios::trunc) << text5.substr(0, text5.size() / 2);
        // Comes last, so that the game starts to use the folder only when all its files are in
        // their damaged state. No scene has been loaded by this fixture yet.
        use_assets((dir.path() / "assets").string());
    }
    std::string root() const { return (dir.path() / "assets").string(); }
    TempDir dir;
};

// A level file that does not read gives its warning when the play scene is built, whether its
// files were read then or ahead, from the loading screen on; its set is empty, its reward 0.
TEST_F(DamagedLevels, ALevelFileThatDoesNotReadIsReportedWhenThePlaySceneIsBuilt) {
    // The loader's own error texts, read straight from the damaged folder; the log lines below
    // must contain them unchanged.
    const std::string error4 = engine::load_level_info("Maps/Level_4", root()).error;
    const std::string error5 = engine::load_level_info("Maps/Level_5", root()).error;
    EXPECT_NE(error4.find("Level_4.json: at /root/children/"), std::string::npos) << error4;
    EXPECT_NE(error4.find("unknown key \"colour\""), std::string::npos) << error4;
    EXPECT_NE(error5.find("Level_5.json: not valid JSON at line"), std::string::npos) << error5;
    for (bool through_loading : {false, true}) {
        SCOPED_TRACE(through_loading ? "through the loading screen" : "the play scene at once");
        forget_level_infos();
        // Without clearing both the level data and the log, the second pass could succeed on lines
        // that the first one left behind.
        log.clear();
        seed({{"Mode", 0}, {"Level", 1}, {"TargetTime", 60}, {"SelectedBus", 0}});
        if (through_loading) {
            load_scene("Loading");
            // A second in the loading screen gives the reading ahead a chance to come across the
            // bad files; the warning has to wait all the same.
            run_seconds(1);
            EXPECT_FALSE(log.contains("level 4 gets no checkpoints"))
                << "not before the play scene";
            for (int f = 0; f < 600 && world.scene_name() != "PlayArea"; ++f) step();
            ASSERT_EQ(world.scene_name(), "PlayArea");
        } else {
            load_scene("PlayArea");
        }
        EXPECT_TRUE(
            log.contains("PlayArea: " + error4 + "; level 4 gets no checkpoints and reward 0."));
        EXPECT_TRUE(
            log.contains("PlayArea: " + error5 + "; level 5 gets no checkpoints and reward 0."));
        EXPECT_FALSE(log.contains("level 3 gets no checkpoints")) << "a missing file is no warning";
        for (int n : {3, 4, 5}) {
            EXPECT_EQ(gm().rewardPoints[n - 1], 0) << n;
            EXPECT_EQ(object_at("Checkpoints/" + std::to_string(n))->transform().child_count(), 0u)
                << n;
        }
        // Index 5 is level 6, which is undamaged: the bad files before it must not stop the ones
        // after them from being read.
        EXPECT_GT(gm().rewardPoints[5], 0);
    }
}

TEST_F(DamagedLevels, ALevelWithoutATrackSaysSoAndGoesBackToTheMenus) {
    seed({{"Mode", 0}, {"Level", 3}, {"TargetTime", 60}, {"SelectedBus", 0}});
    load_scene("PlayArea");
    // Checked before any further frame has run, so the report and the flags below must come from
    // loading the scene itself.
    EXPECT_TRUE(log.contains("Level 3 has no track"));
    EXPECT_EQ(gm().rewardPoints[2], 0);
    EXPECT_EQ(object_at("Checkpoints/3")->transform().child_count(), 0u);
    EXPECT_TRUE(gm().gameOver);
    EXPECT_FALSE(gm().run_built());
    // The way back is not taken during the load; these frames let the change to the menu scene
    // happen.
    step(2);
    EXPECT_EQ(world.scene_name(), "Loading_Start");
    EXPECT_EQ(PrefStore::get_int("Level"), 3) << "the store is left as it was";
}

TEST_F(DamagedLevels, ALevelWithoutFinishOrCheckpointsSaysSoAndStillRuns) {
    seed({{"Mode", 0}, {"Level", 2}, {"TargetTime", 60}, {"SelectedBus", 0}});
    load_scene("PlayArea");
    run_seconds(1);
    EXPECT_TRUE(log.contains("Maps/Level_2 has no finish marker"));
    EXPECT_TRUE(log.contains("Level 2 has no checkpoints"));
    EXPECT_TRUE(gm().run_built());
    EXPECT_FALSE(gm().gameOver);
    // Without a marker there is no place to put the gate, so it has to stay hidden.
    EXPECT_FALSE(gm().finishGate->active_self());
}

TEST_F(PlayArea, RunStartsAtNormalSpeedAndHearsFromTheChaseCamera) {
    // Stands for a scale of 0 left over from a paused run. Loading the scene has to set it back to
    // 1, or the new run would start frozen.
    Time::set_time_scale(0);
    start_level(1);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
    VehicleCamera* cam = VehicleCamera::instance();
    ASSERT_NE(cam, nullptr);
    EXPECT_NE(cam->object().get_component<AudioListener>(), nullptr);
    EXPECT_EQ(cam->target(), gm().car.get());
}

}  // namespace
