// The ad manager: one manager and one SDK set-up across scene loads, the 22 SDK events with
// their log lines and effects, the freeze while a full-screen ad is up, Show_R / Show_I and
// banners, and every reward route against the scene hubs.
#include <gtest/gtest.h>

#include "ads/AdScenes.h"
#include "engine/os/DesktopOs.h"
#include "platform/Application.h"

namespace {

using Script = GoogleMobileAdsDemoScript;

// Inheriting from AdWorld gives each test its own world, SDK double and fresh store, with their
// members usable by bare name.
struct AdManagerTest : ::testing::Test, AdWorld {
    void load(const std::string& scene) {
        world.load_now(scene);
        world.run_frames(1);  // scene begin
    }
};

// The store is empty at the first load, so the manager writes its starting values. The test then
// changes two of them by hand: if a later scene's copy of the manager repeated the set-up, the 70
// coins and the map value 9 would be lost.
TEST_F(AdManagerTest, CreationKeepsOneManagerAndDoesTheFirstRunSetUp) {
    // Starts from a different level, so the 5 expected below has to come from the manager.
    QualitySettings::set_level(0);
    load("Splash");
    Script* first = manager();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->object().is_kept());
    EXPECT_EQ(QualitySettings::level(), 5);
    EXPECT_EQ(PrefStore::get_int("FirstTimeBusVeltrano"), 123456);
    EXPECT_EQ(PrefStore::get_int("Map_Unlock"), 1);
    EXPECT_EQ(PrefStore::get_int("Bus_0Lock"), 1);
    EXPECT_EQ(coins(), 0);
    // The key has to be written, not merely read as zero because it is missing.
    EXPECT_TRUE(PrefStore::has_key("Veltrano_Bus_Total_Cash"));
    PrefStore::set_int("Veltrano_Bus_Total_Cash", 70);
    PrefStore::set_int("Map_Unlock", 9);
    // Each of these scenes brings its own manager, and loading Splash twice in a row also covers a
    // scene that replaces itself. The first manager has to remain the only one.
    for (const char* scene : {"PlayArea", "Splash", "Splash"}) {
        load(scene);
        EXPECT_EQ(manager(), first) << scene;
        EXPECT_EQ(find_objects_of_type<Script>().size(), 1u) << scene;
    }
    EXPECT_EQ(coins(), 70);
    EXPECT_EQ(PrefStore::get_int("Map_Unlock"), 9);
}

// The call list is not cleared here, so comparing it with the same `setup` after the reloads
// proves that they caused no further SDK call.
TEST_F(AdManagerTest, SdkIsSetUpOnceInOrderAcrossThreeReloads) {
    LogCapture log;
    load("Splash");
    const std::vector<std::string> setup = {
        "client_side_callbacks true", "advertiser_id",
        "validate_integration",       "set_user_id 00000000-0000-4000-8000-000000000000",
        "initialise 1a2b3c4d",        "load_interstitial"};
    EXPECT_EQ(sdk.calls, setup);
    // Ends the test here if lines are missing, since the checks below index the first three.
    ASSERT_GE(log.lines().size(), 3u);
    EXPECT_EQ(
        log.lines()[0].text,
        "vorn-script: AdMediator.Agent.getAdvertiserId : 00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(log.lines()[1].text, "vorn-script: AdMediator.Agent.validateIntegration");
    EXPECT_EQ(log.lines()[2].text, "vorn-script: vorn version" + Application::engine_version());
    EXPECT_EQ(sdk.events().subscriber_count(), 22u);

    // Loads PlayArea, Splash and PlayArea. The subscriber count has to stay at 22; a second
    // manager that subscribed would raise it.
    for (int i = 0; i < 3; ++i) load(i % 2 ? "Splash" : "PlayArea");
    EXPECT_EQ(sdk.calls, setup);
    EXPECT_EQ(sdk.events().subscriber_count(), 22u);

    // One video has to bring exactly 100 coins. A handler left over from an earlier manager would
    // have a chance to pay again.
    load("Splash");
    watch_video();
    EXPECT_EQ(coins(), 100);
}

// Every event, in subscription order, with its exact line and what it changes.
TEST_F(AdManagerTest, EachOfTheTwentyTwoEventsLogsItsLineAndDoesItsPart) {
    load("Splash");
    AdEvents& e = sdk.events();
    const AdError err{42, "no luck"};
    const AdReward reward{"Coins", 5};
    // `effect` names what an event does besides logging. None is the default, so the entries that
    // only log leave it out.
    struct Case {
        std::function<void()> send;
        std::string line;
        enum Effect { None, Freeze, UnfreezeAndLoad, Unfreeze, Reward } effect = None;
    };
    // The lambdas refer to `e`, `err` and `reward`, which outlive the list. The availability event
    // appears for both true and false, so 22 events make 23 cases. Lines are compared letter by
    // letter, including the two spaces after "code :" in the show-failed lines, which the
    // load-failed ones do not have.
    const std::vector<Case> cases = {
        {[&] { e.banner_loaded.emit(); }, "vorn-script: I got BannerAdLoadedEvent"},
        {[&] { e.banner_load_failed.emit(err); },
         "vorn-script: I got BannerAdLoadFailedEvent, code: 42, description : no luck"},
        {[&] { e.banner_clicked.emit(); }, "vorn-script: I got BannerAdClickedEvent"},
        {[&] { e.banner_screen_presented.emit(); },
         "vorn-script: I got BannerAdScreenPresentedEvent"},
        {[&] { e.banner_screen_dismissed.emit(); },
         "vorn-script: I got BannerAdScreenDismissedEvent"},
        {[&] { e.banner_left_application.emit(); },
         "vorn-script: I got BannerAdLeftApplicationEvent"},
        {[&] { e.interstitial_ready.emit(); }, "vorn-script: I got InterstitialAdReadyEvent"},
        {[&] { e.interstitial_load_failed.emit(err); },
         "vorn-script: I got InterstitialAdLoadFailedEvent, code: 42, description : no luck"},
        {[&] { e.interstitial_show_succeeded.emit(); },
         "vorn-script: I got InterstitialAdShowSucceededEvent", Case::Freeze},
        {[&] { e.interstitial_show_failed.emit(err); },
         "vorn-script: I got InterstitialAdShowFailedEvent, code :  42, description : no luck"},
        {[&] { e.interstitial_clicked.emit(); }, "vorn-script: I got InterstitialAdClickedEvent"},
        {[&] { e.interstitial_opened.emit(); }, "vorn-script: I got InterstitialAdOpenedEvent"},
        {[&] { e.interstitial_closed.emit(); }, "vorn-script: I got InterstitialAdClosedEvent",
         Case::UnfreezeAndLoad},
        {[&] { e.interstitial_rewarded.emit(); }, "vorn-script: I got InterstitialAdRewardedEvent"},
        {[&] { e.rewarded_opened.emit(); }, "vorn-script: I got RewardedVideoAdOpenedEvent",
         Case::Freeze},
        {[&] { e.rewarded_closed.emit(); }, "vorn-script: I got RewardedVideoAdClosedEvent",
         Case::Unfreeze},
        {[&] { e.rewarded_availability_changed.emit(true); },
         "vorn-script: I got RewardedVideoAvailabilityChangedEvent, value = True"},
        {[&] { e.rewarded_availability_changed.emit(false); },
         "vorn-script: I got RewardedVideoAvailabilityChangedEvent, value = False"},
        {[&] { e.rewarded_started.emit(); }, "vorn-script: I got RewardedVideoAdStartedEvent"},
        {[&] { e.rewarded_ended.emit(); }, "vorn-script: I got RewardedVideoAdEndedEvent"},
        {[&] { e.rewarded_rewarded.emit(reward); },
         "vorn-script: I got RewardedVideoAdRewardedEvent, amount = 5 name = Coins", Case::Reward},
        {[&] { e.rewarded_show_failed.emit(err); },
         "vorn-script: I got RewardedVideoAdShowFailedEvent, code :  42, description : no luck"},
        {[&] { e.rewarded_clicked.emit(reward); },
         "vorn-script: I got RewardedVideoAdClickedEvent, name = Coins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Time::set_time_scale(0.5f);  // neither frozen nor restored
        AudioSettings::set_paused(false);
        // An event that lifts a freeze starts with the sound paused, as otherwise finding it
        // unpaused afterwards would prove nothing.
        if (c.effect == Case::Unfreeze || c.effect == Case::UnfreezeAndLoad)
            AudioSettings::set_paused(true);
        sdk.calls.clear();
        if (c.effect == Case::Reward) {
            sdk.rewarded_available = true;
            manager()->Show_R();  // a video the manager showed, so it may pay
            // Drops the call that Show_R just made, so the list compared below holds only what the
            // event itself causes.
            sdk.calls.clear();
        }
        const int coins_before = coins();
        // Capturing begins after the preparation above, so the single line expected can only be
        // the event's own.
        LogCapture log;
        c.send();
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, c.line);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Info);
        const bool frozen = c.effect == Case::Freeze;
        const bool restored = c.effect == Case::Unfreeze || c.effect == Case::UnfreezeAndLoad;
        // The result is 0 after a freeze and 1 after a restore. Any other event has to leave the
        // 0.5 set above, which shows that it did not touch the time scale.
        EXPECT_EQ(Time::time_scale(), frozen ? 0.0f : restored ? 1.0f : 0.5f);
        EXPECT_EQ(AudioSettings::paused(), frozen);
        EXPECT_EQ(sdk.calls, c.effect == Case::UnfreezeAndLoad
                                 ? std::vector<std::string>{"load_interstitial"}
                                 : std::vector<std::string>{});
        // The event announces 5 coins and yet 100 are expected: the payment is the manager's own
        // amount, not the one the SDK reports.
        EXPECT_EQ(coins() - coins_before, c.effect == Case::Reward ? 100 : 0);
        // Undo a freeze so the next event starts clean.
        if (frozen) sdk.events().rewarded_closed.emit();
    }
}

// The close sets the time scale to 1 and does not go back to the value from before the ad.
// Starting from 0 makes the difference visible, since returning to the old value would leave the
// game stopped.
TEST_F(AdManagerTest, AFullScreenAdFreezesTheGameAndItsCloseRestoresItEvenAfterAPause) {
    load("PlayArea");
    for (float before : {1.0f, 0.0f}) {
        SCOPED_TRACE(before);
        Time::set_time_scale(before);  // 0: the pause panel or a run-ending panel stopped time
        sdk.events().interstitial_opened.emit();
        // For an interstitial this is the event that freezes, while its opened event only logs.
        // For a video further down, opened does the freezing.
        sdk.events().interstitial_show_succeeded.emit();
        EXPECT_EQ(Time::time_scale(), 0.0f);
        EXPECT_TRUE(AudioSettings::paused());
        // Frames go on running under the ad, and none of them may start time again.
        world.run_frames(30);
        EXPECT_EQ(Time::time_scale(), 0.0f);
        sdk.events().interstitial_closed.emit();
        EXPECT_EQ(Time::time_scale(), 1.0f);
        EXPECT_FALSE(AudioSettings::paused());

        // The close above left the scale at 1, so the starting value is set again for the video.
        Time::set_time_scale(before);
        sdk.events().rewarded_opened.emit();
        EXPECT_EQ(Time::time_scale(), 0.0f);
        EXPECT_TRUE(AudioSettings::paused());
        sdk.events().rewarded_closed.emit();
        EXPECT_EQ(Time::time_scale(), 1.0f);
        EXPECT_FALSE(AudioSettings::paused());
    }
}

// A failed show lifts a freeze only if the manager had made one. The test goes through a failure
// after a freeze for both kinds of ad, then a failure without one, and last a manager destroyed
// while its freeze is still on.
TEST_F(AdManagerTest, AnAdThatFailsAfterFreezingOrAManagerThatGoesLiftsTheFreeze) {
    load("Splash");
    sdk.events().rewarded_opened.emit();
    sdk.events().rewarded_show_failed.emit({1, "gone"});
    EXPECT_EQ(Time::time_scale(), 1.0f);
    EXPECT_FALSE(AudioSettings::paused());

    sdk.events().interstitial_show_succeeded.emit();
    sdk.events().interstitial_show_failed.emit({1, "gone"});
    EXPECT_EQ(Time::time_scale(), 1.0f);

    // Without a freeze of its own, a failure leaves the time scale as the game set it.
    Time::set_time_scale(0);
    sdk.events().interstitial_show_failed.emit({1, "gone"});
    EXPECT_EQ(Time::time_scale(), 0.0f);
    Time::set_time_scale(1);

    sdk.events().rewarded_opened.emit();
    // The destruction takes effect with the frame run next, so the checks come after it. The
    // manager goes while the video is still open, and no close event will arrive to restore time
    // and sound.
    SceneObject::destroy(&manager()->object());
    world.run_frames(1);
    EXPECT_EQ(manager(), nullptr);
    EXPECT_EQ(Time::time_scale(), 1.0f);
    EXPECT_FALSE(AudioSettings::paused());
    EXPECT_EQ(sdk.events().subscriber_count(), 0u) << "no handler left on a destroyed manager";
    LogCapture log;
    // The SDK plays a video with nobody subscribed; a log line would mean that a handler of the
    // destroyed manager still ran.
    sdk.play_rewarded_video();
    EXPECT_EQ(log.lines().size(), 0u);
}

// Covers the three outcomes of Show_R: a video if one is available, the try-again panel of the
// current scene's hub if not, and nothing when there is no hub.
TEST_F(AdManagerTest, ShowRShowsAVideoOrOpensTheSceneTryAgainPanel) {
    load("Splash");
    sdk.calls.clear();
    sdk.rewarded_available = true;
    manager()->Show_R();
    EXPECT_EQ(sdk.calls, std::vector<std::string>{"show_rewarded_video"});
    EXPECT_FALSE(MenuHubDouble::last->tryAgain->object().active_self());

    sdk.rewarded_available = false;
    // Both flags are set opposite to what AdWorld starts with, so a Show_R that put them back to
    // those values would be noticed.
    Script::EarnCash = false;
    Script::ResumeTime = true;
    manager()->Show_R();
    EXPECT_TRUE(MenuHubDouble::last->tryAgain->object().active_self());
    EXPECT_FALSE(Script::EarnCash);  // the flags stay as the caller set them
    EXPECT_TRUE(Script::ResumeTime);

    load("PlayArea");
    // No video is available still, so this call has to find the panel through the play scene's hub
    // instead of the menu's.
    manager()->Show_R();
    EXPECT_TRUE(PlayHubDouble::last->tryAgain->object().active_self());

    load("Empty");
    sdk.calls.clear();
    // The manager survives the load while the hubs go with their scenes, so it can still be called
    // here.
    manager()->Show_R();  // no scene hub: nothing happens
    EXPECT_TRUE(sdk.calls.empty());
}

// Each entry pairs one call with the exact SDK calls it causes. `ready` matters for Show_I: a
// ready interstitial is shown, otherwise one is requested. Hiding a banner with true destroys it
// as well.
TEST_F(AdManagerTest, ShowIAndBannersCallTheSdk) {
    load("Splash");
    struct Case {
        std::function<void()> call;
        bool ready;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {[&] { manager()->Show_I(); }, true, {"show_interstitial"}},
        {[&] { manager()->Show_I(); }, false, {"load_interstitial"}},
        {[&] { manager()->ShowBanner(); }, false, {"load_banner BANNER bottom", "display_banner"}},
        {[&] { manager()->ShowBanner_Top(); }, false, {"load_banner BANNER top", "display_banner"}},
        {[&] { manager()->HideBanner(false); }, false, {"hide_banner"}},
        {[&] { manager()->HideBanner(true); }, false, {"hide_banner", "destroy_banner"}},
        {[&] { manager()->HideBanner_Top(false); }, false, {"hide_banner"}},
        {[&] { manager()->HideBanner_Top(true); }, false, {"hide_banner", "destroy_banner"}},
        {[&] {
             // These two make no SDK call, so their expected list is empty.
             manager()->LogEvent("a", "b", "c", 1);
             manager()->LogScreen("d");
         },
         false,
         {}},
    };
    for (const Case& c : cases) {
        // Cleared for each entry, as the lists are compared whole and calls of the entry before
        // would count as extra.
        sdk.calls.clear();
        sdk.interstitial_ready = c.ready;
        c.call();
        EXPECT_EQ(sdk.calls, c.expected);
    }
}

TEST_F(AdManagerTest, RateUsAndMoreGamesOpenTheirPagesThroughTheLinkOpener) {
    // Keeps the addresses and reports success instead of opening a browser. The expected ones are
    // those AdWorld put into the settings.
    struct RecordingHost : engine::DesktopOs {
        std::vector<std::string> opened;
        bool open_url(const std::string& url) override {
            opened.push_back(url);
            return true;
        }
    } host;
    Os::set_host(&host);
    load("Splash");
    manager()->RateUs();
    manager()->MoreGames();
    // Taken out before `host` leaves its scope, because Os was given its plain address.
    Os::set_host(nullptr);
    EXPECT_EQ(host.opened, (std::vector<std::string>{"https://127.0.0.1/store/bus",
                                                     "https://127.0.0.1/store/dev"}));
}

// --- reward routes ---

TEST_F(AdManagerTest, MenuVideoPaysOneHundredCoinsAndUpdatesThePanels) {
    load("Splash");
    MenuHubDouble& m = *MenuHubDouble::last;
    // The starting state makes each effect visible: 250 coins have to become 350, the need flag is
    // raised, and the two panels that the payment closes are open.
    PrefStore::set_int("Veltrano_Bus_Total_Cash", 250);
    m.need = true;
    m.needMore->object().set_active(true);
    m.watchVideo->object().set_active(true);
    m.cash->object().set_active(false);  // the garage is hidden: its label still changes
    Script::EarnCash = true;
    Script::ResumeTime = false;
    watch_video();
    EXPECT_EQ(coins(), 350);
    EXPECT_FALSE(m.need);
    EXPECT_FALSE(m.needMore->object().active_self());
    EXPECT_FALSE(m.watchVideo->object().active_self());
    EXPECT_EQ(m.cash->text, "350");
    // This label shows the amount just earned, while the cash label shows the new total.
    EXPECT_EQ(m.earn->text, "100");
    EXPECT_TRUE(m.congrats->object().active_self());
    EXPECT_EQ(m.coinsUpdates, 1);
    // The menu route uses the flag up, which is why a caller has to set it again before the next
    // paying video.
    EXPECT_FALSE(Script::EarnCash);

    // EarnCash is now false and no play scene exists: the next video pays nothing.
    watch_video();
    EXPECT_EQ(coins(), 350);
}

// The player gets the reward a second time and the hub's amount is doubled: with 750 the coins go
// from 1000 to 1750, the reward becomes 1500 and the label reads "1,500 $", with a thousands
// separator.
TEST_F(AdManagerTest, WinPanelVideoPaysAndDoublesTheRewardOnce) {
    load("PlayArea");
    PlayHubDouble& p = *PlayHubDouble::last;
    struct Case {
        int reward;
        std::string label;
    };
    for (const Case& c : {Case{150, "300 $"}, Case{750, "1,500 $"}}) {
        PrefStore::set_int("Veltrano_Bus_Total_Cash", 1000);
        p.reward = c.reward;
        // The case before left the button disabled, so it is enabled again to show that this video
        // disables it.
        p.doubleButton->interactable = true;
        Script::EarnCash = true;
        Script::ResumeTime = false;
        watch_video();
        EXPECT_EQ(coins(), 1000 + c.reward);
        EXPECT_EQ(p.reward, 2 * c.reward);
        EXPECT_EQ(p.earnCash->text, c.label);
        EXPECT_FALSE(p.doubleButton->interactable);
        EXPECT_TRUE(Script::EarnCash);  // this route keeps the flag
    }
}

// With EarnCash false, ResumeTime picks the route. If it is true, Mode decides: 1 and 2 refuel, 0
// gives time back. If it is false, the run resumes after a crash, tried with modes 0 and 1 to show
// that the mode does not matter there.
TEST_F(AdManagerTest, ResumeRoutesRefuelGiveTimeBackOrResumeAfterACrash) {
    load("PlayArea");
    PlayHubDouble& p = *PlayHubDouble::last;
    struct Case {
        bool earn, resume;
        int mode;
        int refuels, times, crashes;
    };
    const Case cases[] = {{false, true, 1, 1, 0, 0},
                          {false, true, 2, 1, 0, 0},
                          {false, true, 0, 0, 1, 0},
                          {false, false, 0, 0, 0, 1},
                          {false, false, 1, 0, 0, 1}};
    for (const Case& c : cases) {
        // The double keeps counting from case to case. Starting from zero and checking all three
        // counters shows that exactly one route ran, and ran once.
        p.refuels = p.timeResumes = p.crashResumes = 0;
        PrefStore::set_int("Mode", c.mode);
        Script::EarnCash = c.earn;
        Script::ResumeTime = c.resume;
        watch_video();
        EXPECT_EQ(p.refuels, c.refuels) << c.mode;
        EXPECT_EQ(p.timeResumes, c.times) << c.mode;
        EXPECT_EQ(p.crashResumes, c.crashes) << c.mode;
    }
}

TEST_F(AdManagerTest, OneVideoPaysOnceHoweverOftenTheSdkSaysSo) {
    load("Splash");
    watch_video();
    // The SDK repeats its reward for the video already paid; the coins have to stay at 100.
    sdk.events().rewarded_rewarded.emit({"Reward", 1});
    sdk.events().rewarded_rewarded.emit({"Reward", 1});
    EXPECT_EQ(coins(), 100);
    // A reward for no video the manager showed pays nothing either.
    Script::EarnCash = true;
    // The paid video had cleared EarnCash, which alone could have blocked the repeats. With the
    // flag raised again, what holds the payment back is that no video has been shown since.
    sdk.events().rewarded_rewarded.emit({"Reward", 1});
    EXPECT_EQ(coins(), 100);
}

// The video is shown for the crash route, and its scene goes before the reward arrives. The
// manager lives on and receives the events, but there is no run left to resume.
TEST_F(AdManagerTest, AVideoThatPaysAfterItsSceneIsGonePaysNothing) {
    load("PlayArea");
    PlayHubDouble* p = PlayHubDouble::last;
    Script::EarnCash = false;
    Script::ResumeTime = false;
    sdk.rewarded_available = true;
    manager()->Show_R();
    sdk.events().rewarded_opened.emit();
    load("Empty");  // the player left the run meanwhile
    // The hub is no longer published once its scene is gone, so the manager finds null instead of
    // a destroyed object.
    EXPECT_EQ(AdHubs::play(), nullptr);
    LogCapture log;
    sdk.events().rewarded_rewarded.emit({"Reward", 1});
    sdk.events().rewarded_closed.emit();
    // Dropping such a reward is an ordinary outcome, so it may not log a warning or an error. The
    // close still has to lift the freeze that the opened event set before the scene changed.
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(Time::time_scale(), 1.0f);
    (void)p;
}

}  // namespace
