// The loading scenes "Loading" and "Loading_Start" from their scene files: the target times,
// the label's dots and the wait before the next scene.
#include <string>
#include <vector>

#include "harness/GameTest.h"
#include "harness/TestHost.h"
#include "platform/Scenes.h"

namespace {

class LoadingTest : public game_test::GameTest {
  protected:
    game_test::TestHost host;
    // Stand-ins for the scenes the loading scenes lead to, so that a switch can be seen.
    void add_next_scenes() {
        world.register_scene("PlayArea", [] { SceneObject::create("PlayAreaMarker"); });
        world.register_scene("Splash", [] { SceneObject::create("SplashMarker"); });
    }
    std::string text() const { return label("Canvas/LoadingText"); }
};

TEST_F(LoadingTest, EachLevelWritesItsTargetTime) {
    // Level n at index n - 1, five levels a row.
    const int expected[45] = {50,  50,  65,  90,  60,  120, 90,  80,  115, 75,  160, 120,
                              75,  180, 70,  125, 135, 115, 150, 160, 170, 160, 125, 150,
                              200, 160, 210, 210, 175, 200, 210, 270, 240, 250, 310, 265,
                              185, 175, 200, 255, 135, 330, 265, 360, 220};
    for (int level = 1; level <= 45; ++level) {
        seed({{"Level", level}, {"TargetTime", 7}});
        load_scene("Loading");
        step();
        EXPECT_EQ(PrefStore::get_int("TargetTime"), expected[level - 1]) << "level " << level;
    }
}

TEST_F(LoadingTest, ALevelOutsideTheTableLeavesTheTargetTimeAsItWas) {
    for (int level : {0, -3, 46}) {
        seed({{"Level", level}, {"TargetTime", 77}});
        load_scene("Loading");
        step();
        EXPECT_EQ(PrefStore::get_int("TargetTime"), 77) << "level " << level;
    }
}

// "Loading" writes no target time for a stored level outside the table; the play scene then
// plays level 1, and with level 1's time limit, not with what "TargetTime" held before.
TEST_F(LoadingTest, ABadStoredLevelIsPlayedAsLevel1WithItsTargetTime) {
    for (int level : {0, 99}) {
        SCOPED_TRACE(level);
        seed({{"Mode", 0}, {"Level", level}});  // "TargetTime" never written: 0
        load_scene("Loading");
        run_seconds(3.2f);
        ASSERT_EQ(world.scene_name(), "PlayArea");
        EXPECT_EQ(PrefStore::get_int("Level"), 1);
        EXPECT_EQ(PrefStore::get_int("TargetTime"), 50);
        run_seconds(2);
        EXPECT_EQ(label("Canvas/HUD/TimerGroup/Timer"), "00:47");
        EXPECT_FALSE(object_at("Canvas/TimeUp_Panel")->active_self()) << "lost to time";
    }
}

TEST_F(LoadingTest, TheLabelAddsADotEveryHalfSecondAndStartsAgainAfterThree) {
    for (const char* scene : {"Loading", "Loading_Start"}) {
        load_scene(scene);
        step();  // scene begin: the first dot at once
        EXPECT_EQ(text(), "LOADING.") << scene;
        run_seconds(0.5f);
        EXPECT_EQ(text(), "LOADING..") << scene;
        run_seconds(0.5f);
        EXPECT_EQ(text(), "LOADING...") << scene;
        run_seconds(0.5f);
        EXPECT_EQ(text(), "LOADING.") << scene;
        run_seconds(0.5f);
        EXPECT_EQ(text(), "LOADING..") << scene;
    }
}

TEST_F(LoadingTest, TheNextSceneLoadsOnlyAfterThreeSeconds) {
    add_next_scenes();
    for (auto [scene, next] :
         {std::pair{"Loading", "PlayArea"}, std::pair{"Loading_Start", "Splash"}}) {
        seed({{"Level", 4}});
        load_scene(scene);
        step();  // scene begin; the 3 s wait starts here
        run_seconds(3.0f - 2.0f / 60);
        EXPECT_EQ(world.scene_name(), scene);
        EXPECT_FALSE(Scenes::background_load_pending()) << scene;
        step(2);
        EXPECT_TRUE(Scenes::background_load_pending() || world.scene_name() == next) << scene;
        step(2);
        EXPECT_EQ(world.scene_name(), next) << scene;
    }
}

// A build that holds no menus: the way home ends the program instead of waiting for ever. The
// scene runs in a world of its own that knows no other scene.
TEST_F(LoadingTest, WithoutTheMenusTheWayHomeEndsTheProgramSayingWhy) {
    engine::World bare;
    bare.make_current();
    bare.register_scene("Loading_Start", [this] {
        std::vector<SceneObject*> roots;
        std::string error;
        EXPECT_TRUE(loader.instantiate_scene("Scenes/Loading_Start", roots, error)) << error;
    });
    ASSERT_FALSE(Scenes::exists("Splash"));
    bare.load_now("Loading_Start");
    bare.run_seconds(3.1f);
    EXPECT_TRUE(host.quit_asked);
    EXPECT_TRUE(log.contains("\"Splash\" does not exist")) << "no message";
    EXPECT_EQ(bare.scene_name(), "Loading_Start");
    for (SceneObject* o : bare.roots()) SceneObject::destroy(o);
    bare.run_frames(1);
    world.make_current();
}

}  // namespace
