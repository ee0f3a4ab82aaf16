// A scene from a file: a canvas, a panel that starts closed, texts, images, buttons bound by
// data, clips and sound, driven through the game-test fixture.
#include <gtest/gtest.h>

#include "harness/DemoPanel.h"
#include "harness/GameTest.h"
#include "platform/Animation.h"
#include "platform/Audio.h"

namespace {

using game_test::DemoHud;
using game_test::DemoPanel;

// Loads the PanelDemo scene and checks the built objects against its file, then clicks buttons and
// steps frames to see how bindings, clips, delayed calls and sequences play out over time. SetUp
// registers the demo classes before loading the scene that uses them, and leaves the panel's
// object, its DemoPanel and its Animation in the fixture. The tests at the end use a second
// fixture without this scene, for stored preferences and the list of registered scenes.
class SceneFile : public game_test::GameTest {
  protected:
    void SetUp() override {
        game_test::register_demo_classes();
        use_assets(game_test::test_data_dir());
        load_scene("PanelDemo");
        panel_obj = object_at("Canvas/Panel");
        ASSERT_NE(panel_obj, nullptr);
        panel = panel_obj->get_component<DemoPanel>();
        anim = panel_obj->get_component<Animation>();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use these
        // pointers without checking them.
        ASSERT_TRUE(panel && anim);
    }
    // The fixture doesn't own these objects. Once a test destroys the panel it has to look it up
    // by path again instead of using the pointers.
    SceneObject* panel_obj = nullptr;
    DemoPanel* panel = nullptr;
    Animation* anim = nullptr;
};

TEST_F(SceneFile, BuildsWhatTheFileSays) {
    EXPECT_FALSE(panel_obj->active_self());
    EXPECT_FALSE(panel->has_been_created());  // created when first opened
    auto* hud = component_at<DemoHud>("Canvas");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->panel.get(), panel);
    EXPECT_EQ(hud->coins.get(), component_at<Text>("Canvas/Coins"));
    EXPECT_EQ(label("Canvas/Panel/Title"), "Time Up");
    ASSERT_EQ(panel->stars.size(), 3u);
    EXPECT_EQ(panel->stars[2].get(), component_at<Image>("Canvas/Panel/Star3"));
    EXPECT_EQ(panel->stars[0]->sprite->texture->width, 32);
    EXPECT_EQ(panel->timeBar->type, Image::Type::Filled);
    EXPECT_FLOAT_EQ(panel->timeBar->fill_amount, 0.6f);
    EXPECT_FLOAT_EQ(panel->barColor.r, 0.9f);
    EXPECT_EQ(component_at<RawImage>("Canvas/Panel/Poster")->texture->height, 32);
    auto* coins_rect = component_at<RectTransform>("Canvas/Coins");
    EXPECT_FLOAT_EQ(coins_rect->pivot.y, 1.0f);
    EXPECT_EQ(component_at<Text>("Canvas/Coins")->alignment, TextAnchor::UpperLeft);
    // The order of the names matters: a click on Retry adds the coins first and closes the panel
    // after that.
    EXPECT_EQ(component_at<Button>("Canvas/Panel/Retry")->binding_names(),
              (std::vector<std::string>{"Canvas/Panel:DemoPanel.AddCoins",
                                        "Canvas/Panel:DemoPanel.Close"}));
    EXPECT_FALSE(anim->play_automatically);
    EXPECT_EQ(anim->default_clip, "Open");
    step();
    auto* music = component_at<AudioSource>("Sound");
    EXPECT_TRUE(music->is_playing());
    EXPECT_EQ(music->clip->name, "menu_music");
    EXPECT_NE(component_at<AudioListener>("Sound"), nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(SceneFile, ClickingAButtonByPathRunsItsBoundOperationsAndTheClipsTimeOpenAndClose) {
    EXPECT_TRUE(click("Canvas/OpenButton"));
    EXPECT_TRUE(panel_obj->active_self());
    // The panel is created by its first opening, not by loading the scene, so this is the first
    // entry in calls.
    EXPECT_EQ(panel->calls, std::vector<std::string>{"created"});
    EXPECT_TRUE(anim->is_playing("Open"));
    run_seconds(0.5f);
    step();  // an animation's first active frame starts it at time 0
    EXPECT_FALSE(anim->is_playing());

    EXPECT_TRUE(click("Canvas/Panel/Retry"));  // AddCoins 50, then Close
    EXPECT_EQ(label("Canvas/Coins"), "50");
    EXPECT_TRUE(anim->is_playing("Close"));
    // Half a second passes between the click and the panel going inactive: at 0.25 s the clip has
    // ended but the object is still active, and the next 0.25 s completes the wait.
    run_seconds(0.25f);  // the close clip is over, but the wait is the default clip's length
    EXPECT_FALSE(anim->is_playing());
    EXPECT_TRUE(panel_obj->active_self());
    run_seconds(0.25f);
    EXPECT_FALSE(panel_obj->active_self());

    EXPECT_TRUE(click("Canvas/BonusButton"));  // bound to the closed panel: still runs
    // 50 from Retry plus the 5 bound to this button.
    EXPECT_EQ(label("Canvas/Coins"), "55");
}

TEST_F(SceneFile, ADelayedCallAskedOfTheClosedPanelRunsWhenDueAndASequenceStartsOnceOpen) {
    panel->invoke_later("PauseGame", 1);
    panel->start_sequence("Countdown");  // closed: does nothing
    EXPECT_EQ(panel->running_sequences("Countdown"), 0u);
    run_seconds(1);
    ASSERT_EQ(panel->calls.size(), 1u);
    // The number is the frame of the call: one second at 60 frames a second. Being the only entry,
    // it also shows that the delayed call did not create the panel.
    EXPECT_EQ(panel->calls[0], "PauseGame@60");
    EXPECT_FALSE(panel_obj->active_self());

    click("Canvas/OpenButton");
    panel->start_sequence("Countdown");
    // No frame has run since start_sequence, so the sequence's first part runs within that call.
    EXPECT_EQ(label("Canvas/Panel/Title"), "3");
    run_seconds(3);
    EXPECT_EQ(label("Canvas/Panel/Title"), "Go");
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

TEST_F(SceneFile, DestroyingThePanelMakesItsBindingsNoOpsAndItsReferencesAbsent) {
    auto* hud = component_at<DemoHud>("Canvas");
    click("Canvas/OpenButton");
    SceneObject::destroy(panel_obj);
    step();
    EXPECT_FALSE(hud->panel);
    EXPECT_EQ(object_at("Canvas/Panel"), nullptr);
    // The click itself still succeeds, as the button is there; only its binding has lost its
    // target, so the coins stay at 0.
    EXPECT_TRUE(click("Canvas/BonusButton"));
    EXPECT_EQ(label("Canvas/Coins"), "0");
    EXPECT_TRUE(click("Canvas/OpenButton"));  // opening an absent panel does nothing
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

// Each test starts from the same globals, whatever the one before left.
TEST_F(SceneFile, StartsWithTheListenerVolumeAndPauseAtTheirDefaults) {
    EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
    EXPECT_FALSE(AudioSettings::paused());
    // Left changed on purpose for the test after this one, which sees the defaults only if the
    // fixture restores them. The pair proves this only when both run in one process, in this
    // order.
    AudioSettings::set_listener_volume(0);
    AudioSettings::set_paused(true);
}
TEST_F(SceneFile, StartsWithTheListenerVolumeAndPauseAtTheirDefaultsAgain) {
    EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
    EXPECT_FALSE(AudioSettings::paused());
}

class SeededStore : public game_test::GameTest {};

TEST_F(SeededStore, ReadsTheSeededValuesAndCommitsWritesAtTheEndOfTheFrame) {
    seed({{"Level", 3}, {"TargetTime", 90.5f}});
    EXPECT_EQ(PrefStore::get_int("Level"), 3);
    EXPECT_FLOAT_EQ(PrefStore::get_float("TargetTime"), 90.5f);
    PrefStore::set_int("Coins", 10);
    // Only the write counts as pending; the two seeded values do not.
    EXPECT_EQ(PrefStore::pending_changes(), 1u);
    step();
    EXPECT_EQ(PrefStore::pending_changes(), 0u);
}

TEST_F(SeededStore, TheGamesOwnScenesAreRegistered) {
    EXPECT_TRUE(world.scene_exists("DriveSandbox"));
    // This fixture doesn't switch to the test data, so the demo scene must be unknown here.
    EXPECT_FALSE(world.scene_exists("PanelDemo"));
}

}  // namespace
