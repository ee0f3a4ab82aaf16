// The crash, time-up and fuel-over panels on the real "PlayArea": how each ends the run, its
// resume by a rewarded video through the ad manager's routes, and Retry and Home.
#include <string>
#include <vector>

#include "play/PanelRun.h"

namespace {

using game_test::PanelRun;

class RunEnding : public PanelRun {
  protected:
    const std::string video_button(const std::string& panel) const {
        return "Canvas/" + panel + "/Window/WatchVideo";
    }
    // The in-play panels on screen, in the canvas's order.
    std::vector<std::string> open_panels() const {
        std::vector<std::string> out;
        for (const char* name :
             {"Pause_Panel", "LevelComplete_Panel", "Crashed_Panel", "FuelOver_Panel",
              "TimeUp_Panel", "RateUs_Panel", "NoInternet_Panel", "TryAgain_Panel", "Congrats"})
            if (open(name)) out.push_back(name);
        return out;
    }
    // A crash video watched: the crash panel closes and the congratulation opens.
    void crash_and_resume() {
        crash().BusCrashed();
        run_seconds(0.3f);
        watch_video(video_button("Crashed_Panel"));
        ASSERT_TRUE(open("Congrats"));
    }
};

using Panels = std::vector<std::string>;

TEST_F(RunEnding, WithThreeFreeRespawnsTheFourthFallOpensTheCrashPanel) {
    sdk.interstitial_ready = true;
    start_level(1, 360);
    ASSERT_EQ(crash().crashed, 3) << "the scene's starting value";
    for (int n = 1; n <= 3; ++n) {
        fall();
        EXPECT_EQ(crash().crashed, 3 - n);
        EXPECT_TRUE(gm().gameOver) << "fall " << n << ": the timers stop";
        EXPECT_FALSE(open("Crashed_Panel")) << "fall " << n;
        run_seconds(2.05f);
        EXPECT_FALSE(gm().gameOver) << "fall " << n << ": the run goes on 2 s later";
        EXPECT_LT((bus().transform().position() - gm().carScript->SavePoint).length(), 0.5f);
    }
    const size_t shown = sdk.count("show_interstitial");
    fall();
    EXPECT_TRUE(open("Crashed_Panel"));
    EXPECT_TRUE(gm().gameOver);
    EXPECT_EQ(AudioSettings::listener_volume(), 0.0f);
    EXPECT_EQ(sdk.count("show_interstitial"), shown + 1);
    EXPECT_TRUE(gm().busController->engine_running()) << "the crash leaves the engine on";
    run_seconds(0.15f);
    EXPECT_FALSE(body().is_frozen()) << "the bus moves on for 0.2 s";
    run_seconds(0.1f);
    EXPECT_TRUE(body().is_frozen());
}

TEST_F(RunEnding, ACrashVideoPutsTheBusBackAtTheSavePointAndShowsTheCongratulation) {
    start_level(1, 360);
    crash().crashed = 0;
    crash().GameCrashed();
    run_seconds(0.3f);
    ASSERT_TRUE(body().is_frozen());
    watch_video(video_button("Crashed_Panel"));
    EXPECT_FALSE(GoogleMobileAdsDemoScript::EarnCash);
    EXPECT_FALSE(GoogleMobileAdsDemoScript::ResumeTime);
    EXPECT_FALSE(gm().gameOver);
    EXPECT_FALSE(body().is_frozen());
    EXPECT_TRUE(open("Congrats"));
    EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
    EXPECT_LT((bus().transform().position() - gm().carScript->SavePoint).length(), 0.01f);
    run_seconds(0.5f);
    EXPECT_FALSE(open("Crashed_Panel")) << "closed after its clip";
    ASSERT_TRUE(click("Canvas/Congrats/Window/Back"));
    run_seconds(0.5f);
    EXPECT_FALSE(open("Congrats"));
}

TEST_F(RunEnding, AVideoPaidWithinTheFreezeDelayLeavesTheBusFree) {
    start_level(1, 360);
    crash().BusCrashed();
    watch_video(video_button("Crashed_Panel"));  // at once, before the 0.2 s freeze
    run_seconds(0.5f);
    EXPECT_FALSE(body().is_frozen()) << "a freeze pending from before the resume";
}

TEST_F(RunEnding, TimeUpStopsTheBusAtOnceAndItsVideoGivesThirtySecondsBack) {
    sdk.interstitial_ready = true;
    start_level(1, 50);
    run_seconds(40);
    hud().timerCounter = 0.001f;
    step();
    ASSERT_TRUE(open("TimeUp_Panel"));
    EXPECT_TRUE(gm().gameOver);
    EXPECT_FALSE(gm().busController->engine_running());
    EXPECT_EQ(body().velocity().length(), 0.0f);
    EXPECT_EQ(AudioSettings::listener_volume(), 0.0f);
    run_seconds(0.25f);
    EXPECT_TRUE(body().is_frozen());
    const float stopwatch = hud().timerCounterLevel;

    watch_video(video_button("TimeUp_Panel"));
    EXPECT_TRUE(GoogleMobileAdsDemoScript::ResumeTime);
    EXPECT_FALSE(gm().gameOver);
    EXPECT_FLOAT_EQ(hud().timerCounter, 30);
    EXPECT_FLOAT_EQ(hud().timerCounterLevel, stopwatch - 30);
    EXPECT_TRUE(gm().busController->engine_running());
    EXPECT_FALSE(body().is_frozen());
    EXPECT_EQ(Time::time_scale(), 1.0f);
    EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
    // 30 s of a 50 s level: 4.2 slots, 4 refilled; the bar empties from slot 3 on.
    const auto& full = hud().timerDisplay_tex[0];
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(hud().timerDisplayPlayArea[i]->sprite->texture == full, i < 4) << "slot " << i;
    EXPECT_EQ(hud().count, 3);
    EXPECT_EQ(hud().running_sequences("Wait"), 1u);
    run_seconds(0.5f);
    EXPECT_FALSE(open("TimeUp_Panel"));
}

// The slots a time-up resume refills: 30 s over the seconds per slot, half to even.
TEST_F(RunEnding, TheRefilledSlotsFollowTheTargetTime) {
    for (auto [target, slots] :
         {std::pair{50, 4}, {60, 4}, {65, 3}, {80, 3}, {90, 2}, {135, 2}, {150, 1}, {360, 1}}) {
        start_level(1, target);
        // At time up the bar has emptied: every slot shows the empty picture.
        for (auto& slot : hud().timerDisplayPlayArea)
            set_slot_picture(*slot, hud().timerDisplay_tex[1]);
        hud().timerCounter = 0.001f;
        step();
        ASSERT_TRUE(open("TimeUp_Panel")) << target;
        timeUp().ResumeGame();
        // Exactly the first `slots` slots are full again, the rest stay empty.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(hud().timerDisplayPlayArea[i]->sprite->texture == hud().timerDisplay_tex[0],
                      i < slots)
                << target << " s, slot " << i;
        EXPECT_EQ(hud().count, slots - 1) << target;
    }
}

TEST_F(RunEnding, FuelOverStopsTheEndlessRunAndItsVideoGivesTwentySeconds) {
    start_endless();
    run_seconds(1);
    hud().timerCounter = 0.001f;
    step();
    ASSERT_TRUE(open("FuelOver_Panel"));
    EXPECT_FALSE(gm().busController->engine_running());
    run_seconds(0.25f);
    const Vec3 stopped = bus().transform().position();
    watch_video(video_button("FuelOver_Panel"));
    EXPECT_TRUE(GoogleMobileAdsDemoScript::ResumeTime);
    EXPECT_FLOAT_EQ(hud().timerCounter, 20);
    EXPECT_TRUE(gm().busController->engine_running());
    EXPECT_FALSE(gm().gameOver);
    EXPECT_EQ(Time::time_scale(), 1.0f);
    EXPECT_LT((bus().transform().position() - stopped).length(), 0.01f);
}

TEST_F(RunEnding, RetryAndHomeLeaveFromEachPanel) {
    struct Case {
        const char* panel;
        bool endless;
    } cases[] = {{"Crashed_Panel", false}, {"TimeUp_Panel", false}, {"FuelOver_Panel", true}};
    for (const Case& c : cases) {
        for (const char* button : {"Retry", "Home"}) {
            if (c.endless)
                start_endless({{"RateClick", 0}});
            else
                start_level(3, 65, {{"RateClick", 0}});
            if (std::string(c.panel) == "Crashed_Panel") {
                crash().BusCrashed();
            } else {
                hud().timerCounter = 0.001f;
                step();
            }
            ASSERT_TRUE(open(c.panel));
            run_seconds(0.3f);
            ASSERT_TRUE(click("Canvas/" + std::string(c.panel) + "/Window/" + button));
            EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
            EXPECT_TRUE(holder_hears());
            step();
            const bool home = std::string(button) == "Home";
            EXPECT_EQ(world.scene_name(), home ? "Loading_Start" : "Loading") << c.panel << button;
            EXPECT_EQ(PrefStore::get_int("RateClick"), home ? 1 : 0) << c.panel << button;
            EXPECT_EQ(PrefStore::get_int("Level"), c.endless ? 0 : 3);
            EXPECT_EQ(PrefStore::get_int("Mode"), c.endless ? 1 : 0);
        }
    }
}

// The pause pressed in the last moments of a run, its stop of time still pending, when a panel
// ends the run: the panel takes the pause over (the pause panel closes and time does not stop),
// so after the video the run goes on with no pause panel and with the driving controls shown.
TEST_F(RunEnding, APausePressedAsTheRunEndsGivesWayToThePanel) {
    struct Case {
        const char* panel;
        bool endless;
    } cases[] = {{"TimeUp_Panel", false}, {"FuelOver_Panel", true}, {"Crashed_Panel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        const std::string panel = c.panel;
        if (c.endless)
            start_endless();
        else
            start_level(1, 50);
        hud().timerCounter = panel == "Crashed_Panel" ? 300.0f : 0.5f;
        ASSERT_TRUE(click("Canvas/HUD/PauseButton"));
        run_seconds(0.3f);
        if (panel == "Crashed_Panel") crash().BusCrashed();
        for (int i = 0; i < 60 && !open(panel); ++i) step();
        ASSERT_TRUE(open(panel));
        run_seconds(1.5f);  // past the pause button's stop, had it been left pending
        EXPECT_EQ(open_panels(), Panels{panel});
        EXPECT_EQ(Time::time_scale(), 1.0f);
        EXPECT_TRUE(body().is_frozen());
        EXPECT_EQ(AudioSettings::listener_volume(), 0.0f);

        watch_video(video_button(panel));
        run_seconds(2);
        EXPECT_FALSE(gm().gameOver);
        EXPECT_FALSE(open("Pause_Panel"));
        EXPECT_EQ(Time::time_scale(), 1.0f);
        EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
        EXPECT_TRUE(VehicleSettings::instance().mobile_controls_shown);
    }
}

// A run ends with one panel on screen: a notice over the run closes when a panel ends it, and
// an end while another panel has already ended the run is refused.
TEST_F(RunEnding, ARunEndsWithOnePanelOnScreen) {
    enum class Before { Congrats, CongratsInTheCrashPanelsClose, TimeUp };
    struct Case {
        const char* name;
        Before before;  // what is on screen when the bus crashes
        Panels after;
    } cases[] = {
        {"the congratulation after a crash video", Before::Congrats, {"Crashed_Panel"}},
        {"the congratulation, within the crash panel's closing clip",
         Before::CongratsInTheCrashPanelsClose,
         {"Crashed_Panel"}},
        {"the time-up panel", Before::TimeUp, {"TimeUp_Panel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_level(1, 360);
        if (c.before == Before::TimeUp) {
            hud().timerCounter = 0.001f;
            step();
        } else {
            crash_and_resume();
            run_seconds(c.before == Before::Congrats ? 1.0f : 0.1f);
        }
        crash().BusCrashed();
        run_seconds(1);
        EXPECT_EQ(open_panels(), c.after);
        EXPECT_TRUE(gm().gameOver);
    }
}

TEST_F(RunEnding, WithoutNetworkTheVideoButtonOpensTheNoticeOverThePanel) {
    start_level(1, 50);
    hud().timerCounter = 0.001f;
    step();
    host.online = false;
    sdk.rewarded_available = true;
    ASSERT_TRUE(click(video_button("TimeUp_Panel")));
    EXPECT_TRUE(open("NoInternet_Panel"));
    EXPECT_EQ(sdk.count("show_rewarded_video"), 0u);
    ASSERT_TRUE(click("Canvas/NoInternet_Panel/Window/Back"));
    run_seconds(0.5f);
    EXPECT_FALSE(open("NoInternet_Panel"));
    EXPECT_TRUE(open("TimeUp_Panel")) << "the panel beneath stays as it was";
}

TEST_F(RunEnding, WithNoVideoReadyTheTryAgainNoticeOpens) {
    start_level(1, 50);
    crash().BusCrashed();
    sdk.rewarded_available = false;
    ASSERT_TRUE(click(video_button("Crashed_Panel")));
    EXPECT_TRUE(open("TryAgain_Panel"));
    EXPECT_TRUE(open("Crashed_Panel"));
    EXPECT_TRUE(gm().gameOver);
}

}  // namespace
