// Putting the bus back after a fall: the free respawn's delay, and endless runs, where the ring
// moves the sections the bus leaves behind ahead of it, so a save point on a section that has
// moved must not put the bus back over empty air, neither the free respawn nor the crash
// panel's video resume.
#include <cmath>
#include <string>
#include <vector>

#include "play/PanelRun.h"

namespace {

using game_test::PanelRun;

class Respawn : public PanelRun {
  protected:
    // Puts the bus on the road inside `trigger`, heading its way, and runs until the physics has
    // reported the entry.
    void pass(const std::string& trigger_path) {
        SceneObject* trigger = object_at(trigger_path);
        ASSERT_NE(trigger, nullptr) << trigger_path;
        const Transform& t = trigger->transform();
        bus().transform().set_rotation(Quat::euler({0, t.euler_angles().y, 0}));
        bus().transform().set_position(t.position() + Vec3{0, -0.9f, 0});
        body().set_velocity({});
        step(2);
    }
    Vec3 section_pose(int k) const { return gm().endlessMaps[k]->transform().position(); }
};

// A fall costs 2 s: the bus falls on (timers stopped, no panel) until then, and is back at the
// save point at once after.
TEST_F(Respawn, AFreeRespawnPutsTheBusBackTwoSecondsAfterTheFall) {
    for (bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless" : "level");
        endless ? start_endless() : start_level(1, 360);
        const int respawns = crash().crashed;
        fall();  // returns on the frame the fall was handled
        ASSERT_EQ(crash().crashed, respawns - 1);
        run_seconds(1.95f);
        EXPECT_TRUE(gm().gameOver) << "still falling 1.95 s later";
        EXPECT_GT((bus().transform().position() - gm().carScript->SavePoint).length(), 100.0f);
        run_seconds(0.1f);
        EXPECT_FALSE(gm().gameOver) << "the run goes on 2 s after the fall";
        EXPECT_LT((bus().transform().position() - gm().carScript->SavePoint).length(), 0.5f);
        EXPECT_FALSE(open("Crashed_Panel"));
    }
}

// A checkpoint's section (or the start's) is moved ahead once the bus has entered the next
// one; a fall there must still put the bus back on road, however the run is resumed.
TEST_F(Respawn, EndlessPutBackAfterTheSavePointsSectionMovedAheadLandsOnRoad) {
    struct Case {
        const char* what;
        std::vector<const char*> passed;  // triggers the bus drives through, in order
        int moved_section;                // the section the ring has moved ahead
    } cases[] = {
        {"checkpoint of section 0, then section 1 entered", {"0/Checkpoint_1", "1/PoolTrigger"}, 0},
        {"no checkpoint, section 1 entered", {"1/PoolTrigger"}, 0},
        {"around the ring to section 3",
         {"0/Checkpoint_1", "1/PoolTrigger", "1/Checkpoint_1", "2/PoolTrigger", "2/Checkpoint_1",
          "3/PoolTrigger"},
         2},
    };
    for (const Case& c : cases) {
        for (bool video : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (video ? ", video resume" : ", free respawn"));
            start_endless();
            const Vec3 section_before = section_pose(c.moved_section);
            for (const char* trigger : c.passed) pass(trigger);
            ASSERT_GT(Vec3::distance(section_before, section_pose(c.moved_section)), 100.0f)
                << "the ring moved the section ahead";

            if (video) crash().crashed = 0;
            const int respawns = crash().crashed;
            fall();
            if (video) {
                ASSERT_TRUE(open("Crashed_Panel"));
                run_seconds(0.3f);
                watch_video("Canvas/Crashed_Panel/Window/WatchVideo");
                ASSERT_FALSE(gm().gameOver) << "the video resumed the run";
            } else {
                ASSERT_EQ(crash().crashed, respawns - 1) << "a free respawn was used";
                run_seconds(2.05f);
                ASSERT_FALSE(gm().gameOver) << "the bus is back";
            }
            const Vec3 back = bus().transform().position();
            run_seconds(1.5f);
            EXPECT_TRUE(gm().carScript->Hited) << "a wheel is on the road";
            EXPECT_LT(std::fabs(bus().transform().position().y - back.y), 3.0f)
                << "the bus did not drop away from where it was put back";
            run_seconds(5);
            EXPECT_FALSE(gm().gameOver) << "no second fall";
            EXPECT_EQ(crash().crashed, video ? 0 : respawns - 1);
            EXPECT_FALSE(open("Crashed_Panel"));
        }
    }
}

// A save point whose section is still in place stays where its checkpoint put it, also when
// another section moves.
TEST_F(Respawn, EndlessSavePointOnASectionStillInPlaceStaysAtItsCheckpoint) {
    struct Case {
        const char* what;
        std::vector<const char*> passed;
        const char* checkpoint;  // the one that holds the save point at the end
    } cases[] = {
        {"section 1's checkpoint after entering it",
         {"0/Checkpoint_1", "1/PoolTrigger", "1/Checkpoint_1"},
         "1/Checkpoint_1"},
        {"section 0 moved while the save point is on section 3",
         {"3/Checkpoint_1", "1/PoolTrigger"},
         "3/Checkpoint_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_endless();
        for (const char* trigger : c.passed) pass(trigger);
        const Transform& cp = object_at(c.checkpoint)->transform();
        EXPECT_LT(Vec3::distance(gm().carScript->SavePoint, cp.position() + Vec3{0, 1, 0}), 1e-3f);
        EXPECT_NEAR(gm().carScript->RotateValue, cp.euler_angles().y, 1e-3);
    }
}

}  // namespace
