// The win of a level run on the real "PlayArea": the finish gate, the win sequence's timing,
// stars, reward, best time and level-up, the first showing's bars, the buttons that leave, the
// doubled reward and the rate question.
#include <cstdint>
#include <limits>

#include "play/PanelRun.h"

namespace {

using game_test::PanelRun;

class WinPanel : public PanelRun {};

TEST_F(WinPanel, TheFinishGateWinsWithFireworksAtOneSecondThePanelAtFourAndSilenceAtSeven) {
    sdk.interstitial_ready = true;
    start_level(1, 50, {{"Veltrano_Bus_Total_Cash", 1000}});
    run_seconds(6);  // more than 5 s of the countdown: the time star
    drive_into_finish();
    EXPECT_FALSE(object_at("Canvas/HUD")->active_self()) << "the HUD stays up";
    EXPECT_EQ(PrefStore::get_int("LevelRate"), 1);
    EXPECT_FALSE(gm().busController->engine_running());
    EXPECT_FALSE(sound->Playarea->is_playing());
    EXPECT_TRUE(sound->Victory->is_playing());
    EXPECT_EQ(VehicleCamera::instance()->mode, VehicleCamera::Mode::ThirdPerson);
    const double won = Time::time();

    run_seconds(0.95f);
    EXPECT_FALSE(body().is_frozen());
    run_seconds(0.1f);
    EXPECT_TRUE(body().is_frozen()) << "1 s after the win";
    EXPECT_NE(finish_trigger()->transform().find("WinFireWorks"), nullptr) << "no fireworks";
    EXPECT_FALSE(open("LevelComplete_Panel"));

    while (Time::time() - won < 4.0 - 1e-4) step();
    EXPECT_TRUE(open("LevelComplete_Panel")) << "4 s after the win";
    // Three stars: more than 5 s run, no respawn used and no life lost; the full reward.
    const int reward = gm().rewardPoints.at(0);
    ASSERT_GT(reward, 0) << "level 1 has a reward";
    EXPECT_EQ(win().reward, reward);
    EXPECT_EQ(label("Canvas/LevelComplete_Panel/Window/EarnCash"),
              Format::number(reward, "#,#") + " $");
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 1000 + reward);
    EXPECT_EQ(PrefStore::get_int("Mode_0_1_Star"), 3);
    EXPECT_EQ(PrefStore::get_int("Level"), 2);
    EXPECT_EQ(PrefStore::get_int("Map_Unlock"), 2);
    step();  // the first showing
    EXPECT_FLOAT_EQ(PrefStore::get_float("LevelBestTime1"), hud().timerCounterLevel);
    EXPECT_EQ(label("Canvas/LevelComplete_Panel/Window/TimerText"), "00:06");
    EXPECT_EQ(label("Canvas/LevelComplete_Panel/Window/BestTimeText"), "00:06");

    const size_t shown_before = sdk.count("show_interstitial");
    while (Time::time() - won < 7.0 - 1e-4) {
        EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
        step();
    }
    EXPECT_EQ(AudioSettings::listener_volume(), 0.0f) << "7 s after the win";
    EXPECT_EQ(sdk.count("show_interstitial"), shown_before + 1);
    EXPECT_EQ(sound->StarSound->play_count(), 3u);
}

// Stars by the rules, with the reward R, R / 2 or R / 3 (whole coins) of level 1.
TEST_F(WinPanel, StarsAndRewardFollowTheTimeTheRespawnsAndTheLives) {
    struct Case {
        float seconds_run;  // of the 50 s countdown
        int crashed, lives, stars;
    } cases[] = {
        {6, 3, 3, 3}, {6, 2, 3, 2}, {6, 3, 2, 2},    {4, 3, 3, 2},
        {4, 2, 3, 1}, {4, 3, 0, 1}, {5.5f, 0, 1, 2},
    };
    for (const Case& c : cases) {
        start_level(1, 50, {{"Mode_0_1_Star", 0}});
        hud().timerCounter = 50 - c.seconds_run;
        crash().crashed = c.crashed;
        hud().totalLife = c.lives;
        win().GameWin();
        run_seconds(4.01f);
        ASSERT_TRUE(open("LevelComplete_Panel"));
        const int full = gm().rewardPoints.at(0);
        EXPECT_EQ(win().reward, c.stars == 3 ? full : full / (c.stars == 2 ? 2 : 3))
            << c.seconds_run << " s, " << c.crashed << ", " << c.lives;
        EXPECT_EQ(PrefStore::get_int("Mode_0_1_Star"), c.stars);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(win().Stars[s]->current_clip() == "Shine", s < c.stars) << "star " << s;
    }
}

TEST_F(WinPanel, StoredStarsNeverGoDownAndTheBestTimeIsKept) {
    start_level(1, 90, {{"Mode_0_1_Star", 3}, {"LevelBestTime1", 20.0f}});
    hud().timerCounterLevel = 42;  // slower than the best
    hud().timeSpanLevel = TimeSpan::from_seconds(42);
    hud().timerCounter = 89;  // one star only
    win().GameWin();
    run_seconds(4.01f);
    step();
    EXPECT_EQ(PrefStore::get_int("Mode_0_1_Star"), 3);
    EXPECT_FLOAT_EQ(PrefStore::get_float("LevelBestTime1"), 20.0f);
    EXPECT_EQ(label("Canvas/LevelComplete_Panel/Window/TimerText"), "00:42");
    EXPECT_EQ(label("Canvas/LevelComplete_Panel/Window/BestTimeText"), "00:20");
    // 90 s: 12 s a slot; 42 s fills 4 (3.5 to even), 20 s fills 2 (1.67).
    EXPECT_EQ(win().filledSlots, 4);
    EXPECT_EQ(win().bestFilledSlots, 2);
    const auto& full = win().timerDisplay_tex[0];
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(win().timerDisplay[i]->sprite->texture == full, i < 4) << "run slot " << i;
        EXPECT_EQ(win().bestTimeDisplay[i]->sprite->texture == full, i < 2) << "best slot " << i;
    }
}

TEST_F(WinPanel, HalfSlotsRoundToEven) {
    for (auto [stopwatch, slots] : {std::pair{30.0f, 2}, {42.0f, 4}, {6.0f, 0}, {84.0f, 7}}) {
        start_level(1, 90, {{"LevelBestTime1", 0.0f}});
        hud().timerCounterLevel = stopwatch;
        win().GameWin();
        run_seconds(4.01f);
        step();
        EXPECT_EQ(win().filledSlots, slots) << stopwatch;
        EXPECT_EQ(win().bestFilledSlots, slots) << "first completion: best = this run";
    }
}

// A stored count of wins at the int limit (a damaged or hand-edited save) stops there instead
// of wrapping to a negative count; the win goes on to its panel.
TEST_F(WinPanel, TheWinCountForTheRateQuestionStopsAtTheIntLimit) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    for (auto [stored, after] : {std::pair{kMax - 1, kMax}, {kMax, kMax}}) {
        start_level(1, 50, {{"LevelRate", stored}, {"RateYes", 0}});
        win().GameWin();
        EXPECT_EQ(PrefStore::get_int("LevelRate"), after) << stored;
        run_seconds(4.01f);
        EXPECT_FALSE(open("RateUs_Panel")) << stored;
        EXPECT_TRUE(open("LevelComplete_Panel")) << stored;
    }
}

TEST_F(WinPanel, LevelUpStopsAtTheLastLevelAndUnlocksOneBeyond) {
    start_level(1, 50);
    for (auto [level, unlock, next, unlocked] :
         {std::tuple{44, 44, 45, 45}, {45, 45, 45, 46}, {3, 10, 4, 10}}) {
        PrefStore::set_int("Level", level);
        PrefStore::set_int("Map_Unlock", unlock);
        win().LevelUp();
        EXPECT_EQ(PrefStore::get_int("Level"), next) << level;
        EXPECT_EQ(PrefStore::get_int("Map_Unlock"), unlocked) << level;
    }
}

// Retry replays the level just won, Restart plays the next one, Home goes to the menus; each
// leaves through the leave-run steps.
TEST_F(WinPanel, RetryRestartAndHomeLeaveTheRunTheirWays) {
    struct Case {
        const char* button;
        const char* scene;
        int level;
    } cases[] = {{"Retry", "Loading", 2}, {"Next", "Loading", 3}, {"Home", "Loading_Start", 3}};
    for (const Case& c : cases) {
        start_level(2, 60, {{"RateClick", 0}});
        win().GameWin();
        run_seconds(7.05f);
        ASSERT_EQ(AudioSettings::listener_volume(), 0.0f);
        ASSERT_TRUE(camera_hears());
        Time::set_time_scale(0.5f);
        const uint64_t clicks = sound->BTSound->play_count();
        ASSERT_TRUE(click(std::string("Canvas/LevelComplete_Panel/Window/") + c.button))
            << c.button;
        EXPECT_EQ(Time::time_scale(), 1.0f) << c.button;
        EXPECT_EQ(AudioSettings::listener_volume(), 1.0f) << c.button;
        EXPECT_TRUE(holder_hears()) << c.button;
        EXPECT_EQ(sound->BTSound->play_count(), clicks + 1) << c.button;
        step();
        EXPECT_EQ(world.scene_name(), c.scene) << c.button;
        EXPECT_EQ(find_objects_of_type<AudioListener>().size(), 1u) << "one listener, the holder's";
        EXPECT_EQ(PrefStore::get_int("Level"), c.level) << c.button;
        EXPECT_EQ(PrefStore::get_int("RateClick"), std::string(c.button) == "Home" ? 1 : 0);
    }
}

// The whole way round: Retry and Restart go through "Loading", which writes the level's target
// time, into a fresh "PlayArea" of the level just won or of the next one.
TEST_F(WinPanel, RetryAndRestartComeBackThroughLoadingWithTheLevelsTargetTime) {
    for (auto [button, level, target] : {std::tuple{"Retry", 2, 50}, {"Next", 3, 65}}) {
        start_level(2, 50, {{"TargetTime", 7}});
        win().GameWin();
        run_seconds(7.05f);
        ASSERT_TRUE(click(std::string("Canvas/LevelComplete_Panel/Window/") + button));
        step();
        ASSERT_EQ(world.scene_name(), "Loading");
        run_seconds(3.1f);
        ASSERT_EQ(world.scene_name(), "PlayArea") << button;
        EXPECT_EQ(PrefStore::get_int("TargetTime"), target) << button;
        step();
        EXPECT_EQ(gm().level(), level) << button;
        EXPECT_FALSE(gm().gameOver) << "a new run";
        EXPECT_FALSE(open("LevelComplete_Panel"));
        EXPECT_TRUE(camera_hears()) << "the listener is the camera's again";
        EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
    }
}

// A pause pressed in the last second before the gate: the win takes it over, so the win sequence
// runs on (time does not stop behind the pause panel) and the victory is heard.
TEST_F(WinPanel, APausePressedJustBeforeTheGateGivesWayToTheWin) {
    start_level(1, 50);
    run_seconds(6);
    ASSERT_TRUE(click("Canvas/HUD/PauseButton"));
    run_seconds(0.3f);
    drive_into_finish();
    run_seconds(1.5f);  // past the pause button's stop, had it been left pending
    EXPECT_FALSE(open("Pause_Panel"));
    EXPECT_EQ(Time::time_scale(), 1.0f);
    EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
    run_seconds(3);
    EXPECT_TRUE(open("LevelComplete_Panel")) << "the win sequence ran on";
}

}  // namespace
