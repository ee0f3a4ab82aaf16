// The rate question of every second win and the win panel's doubled reward, on the real
// "PlayArea" with the ad manager on a scripted SDK.
#include "platform/Settings.h"
#include "play/PanelRun.h"

namespace {

using game_test::PanelRun;

// Each test starts a level with chosen stored values, calls GameWin and then follows the win
// through panels, button presses and elapsed time. A win that is under way shows up as a running
// WinEffects sequence, so wins_running tells whether the win is waiting for the rate question, has
// gone on, or was started twice.
class RateAndReward : public PanelRun {
  protected:
    static constexpr const char* kRate = "Canvas/RateUs_Panel/Window/";
    int wins_running() const { return static_cast<int>(gm().running_sequences("WinEffects")); }
};

TEST_F(RateAndReward, TheSecondWinAsksFirstAndEitherAnswerGoesOnWithTheWin) {
    GameSettings s;
    s.store_page = "https://127.0.0.1/store";
    Settings::set(s);
    for (const char* answer : {"NoThanks", "RateNow"}) {
        // A stored LevelRate of 1 makes this win the one that asks. Setting all three values again
        // keeps the first answer's rating and cash out of the second pass.
        start_level(1, 50, {{"LevelRate", 1}, {"RateYes", 0}, {"Veltrano_Bus_Total_Cash", 0}});
        win().GameWin();
        EXPECT_TRUE(open("RateUs_Panel")) << answer;
        // Asking sets the count back to 0 before any answer is given.
        EXPECT_EQ(PrefStore::get_int("LevelRate"), 0);
        EXPECT_EQ(wins_running(), 0) << "the win waits for the answer";
        run_seconds(2);
        // A win freezes the bus after 1 s, so a bus still free after 2 s shows that the win has
        // not begun.
        EXPECT_FALSE(body().is_frozen());

        ASSERT_TRUE(click(std::string(kRate) + answer));
        ASSERT_TRUE(click(std::string(kRate) + answer)) << "the panel is still closing";
        EXPECT_EQ(wins_running(), 1) << "a second press starts no second win";
        run_seconds(1.01f);
        EXPECT_TRUE(body().is_frozen()) << "fireworks 1 s after the answer";
        run_seconds(3);
        EXPECT_TRUE(open("LevelComplete_Panel"));
        EXPECT_FALSE(open("RateUs_Panel"));
        // Cash started at 0, so the total equals one reward only if the two presses led to a
        // single payment.
        EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), win().reward) << "paid once";
        const bool rated = std::string(answer) == "RateNow";
        EXPECT_EQ(PrefStore::get_int("RateYes"), rated ? 1 : 0);
        EXPECT_EQ(host.opened.size(), rated ? 2u : 0u);  // two presses, two store visits
        host.opened.clear();
    }
}

TEST_F(RateAndReward, TheQuestionComesOnlyOnEverySecondWinWhileNotRated) {
    struct Case {
        int level_rate, rate_yes;
        bool asked;
    } cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}, {3, 1, false}};
    // Cases that do not ask add one to the count: 0 becomes 1, and with RateYes set 1 becomes 2
    // and 3 becomes 4. The one that asks goes back to 0.
    for (const Case& c : cases) {
        start_level(1, 50, {{"LevelRate", c.level_rate}, {"RateYes", c.rate_yes}});
        win().GameWin();
        EXPECT_EQ(open("RateUs_Panel"), c.asked) << c.level_rate << "/" << c.rate_yes;
        EXPECT_EQ(wins_running(), c.asked ? 0 : 1);
        EXPECT_EQ(PrefStore::get_int("LevelRate"), c.asked ? 0 : c.level_rate + 1);
    }
}

TEST_F(RateAndReward, MoreGamesOpensTheDevelopersPageAndKeepsThePanel) {
    GameSettings s;
    s.developer_page = "https://127.0.0.1/dev";
    Settings::set(s);
    start_level(1, 50, {{"LevelRate", 1}});
    win().GameWin();
    ASSERT_TRUE(click(std::string(kRate) + "MoreGames"));
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], "https://127.0.0.1/dev");
    // Gives a panel that was closing time to disappear before the check.
    run_seconds(1);
    EXPECT_TRUE(open("RateUs_Panel"));
}

TEST_F(RateAndReward, AVideoDoublesTheWinRewardOnce) {
    start_level(2, 60, {{"Veltrano_Bus_Total_Cash", 100}});
    hud().timerCounter = 58;  // one star: a third of the level's reward
    crash().crashed = 2;
    win().GameWin();
    run_seconds(4.01f);
    // rewardPoints counts from zero, so level 2 is at index 1. The division drops any remainder.
    const int single = gm().rewardPoints.at(1) / 3;
    // With a reward of 0 the doubling checks below would pass without proving anything.
    ASSERT_GT(single, 0);
    ASSERT_EQ(win().reward, single);
    ASSERT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 100 + single);
    watch_video("Canvas/LevelComplete_Panel/Window/DoubleReward");
    EXPECT_TRUE(GoogleMobileAdsDemoScript::EarnCash);
    EXPECT_EQ(win().reward, 2 * single);
    // The video adds one more single reward to the one already paid. With a single reward of 50,
    // cash would go from 100 to 150 to 200.
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 100 + 2 * single);
    EXPECT_EQ(label("Canvas/LevelComplete_Panel/Window/EarnCash"),
              Format::number(2 * single, "#,#") + " $");
    EXPECT_FALSE(win().doubleRewardButton->interactable);
    // The press must be refused, and the total checked next must not move.
    EXPECT_FALSE(click("Canvas/LevelComplete_Panel/Window/DoubleReward"));
    EXPECT_EQ(PrefStore::get_int("Veltrano_Bus_Total_Cash"), 100 + 2 * single);
}

TEST_F(RateAndReward, ThePanelsWorkWithoutAnAudioHolderOrAnAdManager) {
    start_level(1, 50, {{"LevelRate", 1}});
    SceneObject::destroy(&sound->object());
    SceneObject::destroy(&GoogleMobileAdsDemoScript::Instance()->object());
    // The fixture's pointer would otherwise still refer to the destroyed object.
    sound = nullptr;
    step();
    win().GameWin();
    ASSERT_TRUE(click(std::string(kRate) + "RateNow"));
    run_seconds(7.05f);
    EXPECT_TRUE(open("LevelComplete_Panel"));
    EXPECT_EQ(AudioSettings::listener_volume(), 0.0f);
    // The button can still be pressed without an ad manager; the press must neither log an error
    // nor block the Home button after it.
    ASSERT_TRUE(click("Canvas/LevelComplete_Panel/Window/DoubleReward"));
    ASSERT_TRUE(click("Canvas/LevelComplete_Panel/Window/Home"));
    step();
    EXPECT_EQ(world.scene_name(), "Loading_Start");
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

}  // namespace
