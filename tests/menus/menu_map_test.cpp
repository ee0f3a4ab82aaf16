// The menu map: every button handler opens and closes exactly the panels the map says, with its
// waits, and plays the click where the map's panels do.
#include <gmock/gmock.h>

#include "engine/runtime/ScriptedInput.h"
#include "menus/MenuTest.h"
#include "presentation/RotateCamera.h"

namespace menu_test {
namespace {

using Panels = std::vector<std::string>;

struct Row {
    const char* button;  // path under Canvas/
    Panels before;       // the panels open when it is pressed
    Panels at_045;       // open 0.45 s later (closing clips take 0.25 s)
    Panels at_060;       // open 0.6 s later (after the 0.5 s timed opens)
    bool click = true;   // plays the click effect
    int rotation = -1;   // showcase rotation afterwards: 1 on, 0 off, -1 unchanged
};

const Row kMap[] = {
    {"SplashPanel/Play", {"SplashPanel"}, {"ChooseCarPanel"}, {"ChooseCarPanel"}, true, 1},
    {"SplashPanel/Settings",
     {"SplashPanel"},
     {"SplashPanel", "SettingPanel"},
     {"SplashPanel", "SettingPanel"}},
    {"SplashPanel/FreeCash",
     {"SplashPanel"},
     {"SplashPanel", "FreeCashPanel"},
     {"SplashPanel", "FreeCashPanel"}},
    {"SplashPanel/RateUs",
     {"SplashPanel"},
     {"SplashPanel", "RateUsPanel"},
     {"SplashPanel", "RateUsPanel"}},
    {"SplashPanel/Exit",
     {"SplashPanel"},
     {"SplashPanel", "ExitPanel"},
     {"SplashPanel", "ExitPanel"}},
    {"SplashPanel/MoreGames", {"SplashPanel"}, {"SplashPanel"}, {"SplashPanel"}, false},
    {"ChooseCarPanel/Select",
     {"ChooseCarPanel"},
     {"ChooseModePanel"},
     {"ChooseModePanel"},
     true,
     0},
    {"ChooseCarPanel/Play", {"ChooseCarPanel"}, {"ChooseModePanel"}, {"ChooseModePanel"}},
    {"ChooseCarPanel/Back", {"ChooseCarPanel"}, {"SplashPanel"}, {"SplashPanel"}, true, 0},
    {"ChooseCarPanel/Settings",
     {"ChooseCarPanel"},
     {"ChooseCarPanel", "SettingPanel"},
     {"ChooseCarPanel", "SettingPanel"}},
    {"ChooseCarPanel/FreeCoins",
     {"ChooseCarPanel"},
     {"ChooseCarPanel", "WatchVideoPanel"},
     {"ChooseCarPanel", "WatchVideoPanel"}},
    {"ChooseModePanel/Box/LevelMode", {"ChooseModePanel"}, {}, {"SelectLevelPanel"}},
    {"ChooseModePanel/Box/Back",
     {"ChooseModePanel"},
     {"ChooseCarPanel"},
     {"ChooseCarPanel"},
     true,
     1},
    {"SelectLevelPanel/Back", {"SelectLevelPanel"}, {}, {"ChooseModePanel"}},
    {"SettingPanel/Box/Close", {"SplashPanel", "SettingPanel"}, {"SplashPanel"}, {"SplashPanel"}},
    {"FreeCashPanel/Box/Close", {"SplashPanel", "FreeCashPanel"}, {"SplashPanel"}, {"SplashPanel"}},
    {"WatchVideoPanel/Box/Close",
     {"ChooseCarPanel", "WatchVideoPanel"},
     {"ChooseCarPanel"},
     {"ChooseCarPanel"}},
    {"NeedMoreCashPanel/Box/Close",
     {"ChooseCarPanel", "NeedMoreCashPanel"},
     {"ChooseCarPanel"},
     {"ChooseCarPanel"}},
    {"CongratsPanel/Box/Ok", {"SplashPanel", "CongratsPanel"}, {"SplashPanel"}, {"SplashPanel"}},
    {"RateUsPanel/Box/Rate", {"SplashPanel", "RateUsPanel"}, {"SplashPanel"}, {"SplashPanel"}},
    {"RateUsPanel/Box/Later", {"SplashPanel", "RateUsPanel"}, {"SplashPanel"}, {"SplashPanel"}},
    {"RateUsPanel/Box/MoreGames",
     {"SplashPanel", "RateUsPanel"},
     {"SplashPanel"},
     {"SplashPanel"},
     false},
    {"ExitPanel/Box/No", {"SplashPanel", "ExitPanel"}, {"SplashPanel"}, {"SplashPanel"}},
    {"NoInternetPanel/Box/Ok",
     {"SplashPanel", "NoInternetPanel"},
     {"SplashPanel"},
     {"SplashPanel"}},
    {"TryAgainPanel/Box/Ok",
     {"ChooseCarPanel", "TryAgainPanel"},
     {"ChooseCarPanel"},
     {"ChooseCarPanel"}},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.button; }

// Buying with too few coins: the garage shows bus 1, which is for sale.
TEST_F(MenuTest, BuyingWithTooFewCoinsOpensTheNotice) {
    start();
    show_only({"ChooseCarPanel"});
    ui().chooseCarPanel->CurrentCar = 1;
    click("Canvas/ChooseCarPanel/Buy/BuyButton");
    run_seconds(0.6f);
    EXPECT_THAT(open_panels(), ::testing::ElementsAre("ChooseCarPanel", "NeedMoreCashPanel"));
}

class MenuMap : public MenuTest, public ::testing::WithParamInterface<Row> {};

TEST_P(MenuMap, OpensAndClosesWhatTheMapSays) {
    const Row& row = GetParam();
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, 0}});
    show_only(row.before);
    RotateCamera* rotation = RotateCamera::instance.get();
    ASSERT_NE(rotation, nullptr);
    rotation->set_enabled(row.rotation == 0);  // so that a switch shows
    const uint64_t clicks_before = clicks();

    ASSERT_TRUE(click("Canvas/" + std::string(row.button)));
    EXPECT_EQ(clicks() > clicks_before, row.click) << "click effect";
    run_seconds(0.45f);
    EXPECT_THAT(open_panels(), ::testing::ElementsAreArray(row.at_045)) << "at 0.45 s";
    run_seconds(0.15f);
    EXPECT_THAT(open_panels(), ::testing::ElementsAreArray(row.at_060)) << "at 0.6 s";
    if (row.rotation >= 0) {
        EXPECT_EQ(rotation->enabled(), row.rotation == 1) << "showcase rotation";
    }
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    std::string n = info.param.button;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuMap, ::testing::ValuesIn(kMap), row_name);

// A panel opened again while its closing clip (0.25 s) still plays stays open: going back and
// forth between two panels quickly never leaves the menus with no panel.
TEST_F(MenuTest, APanelReopenedWithinItsClosingClipStaysOpen) {
    struct Quick {
        const char* first;
        const char* second;  // pressed 0.1 s after `first`, on the panel it opened
        Panels open;
    };
    const Quick cases[] = {
        {"ChooseCarPanel/Back", "SplashPanel/Play", {"ChooseCarPanel"}},
        {"SplashPanel/Play", "ChooseCarPanel/Back", {"SplashPanel"}},
        {"ChooseCarPanel/Play", "ChooseModePanel/Box/Back", {"ChooseCarPanel"}},
        {"ChooseModePanel/Box/Back", "ChooseCarPanel/Play", {"ChooseModePanel"}},
    };
    for (const Quick& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        start();
        show_only({std::string(c.first).substr(0, std::string(c.first).find('/'))});
        ASSERT_TRUE(click("Canvas/" + std::string(c.first)));
        run_seconds(0.1f);
        ASSERT_TRUE(click("Canvas/" + std::string(c.second)));
        run_seconds(1);
        EXPECT_THAT(open_panels(), ::testing::ElementsAreArray(c.open));
    }
}

// The garage's Back and then the splash's Play within the closing clip: the garage stays, and
// its Back still leads to the splash, where the back key asks to quit.
TEST_F(MenuTest, BackAndPlayWithinTheClosingClipLeaveTheMenusUsable) {
    engine::ScriptedInput keys;
    world.set_input_source(&keys);
    start();
    show_only({"ChooseCarPanel"});
    ASSERT_TRUE(click("Canvas/ChooseCarPanel/Back"));
    run_seconds(0.1f);
    ASSERT_TRUE(click("Canvas/SplashPanel/Play"));
    run_seconds(2);
    ASSERT_TRUE(panel_open("ChooseCarPanel"));
    ASSERT_TRUE(click("Canvas/ChooseCarPanel/Back"));
    run_seconds(0.5f);
    keys.press(Key::Escape);
    step(2);
    keys.release(Key::Escape);
    EXPECT_TRUE(panel_open("ExitPanel"));
    world.set_input_source(nullptr);
}

// The handlers that leave the menus, or end the program, instead of changing panels.
TEST_F(MenuTest, RunsStartThroughLoadingAndYesQuits) {
    start({{ProgressKeys::Map_Unlock, 3}, {ProgressKeys::Level, 7}});
    show_only({"ChooseModePanel"});
    click("Canvas/ChooseModePanel/Box/EndlessMode");
    step(1);
    EXPECT_EQ(world.scene_name(), "Loading");
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::Mode), 1);
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::Level), 7) << "endless leaves the level alone";
    EXPECT_GE(sdk.count("hide_banner"), 1u);

    start({{ProgressKeys::Map_Unlock, 3}});
    show_only({"SelectLevelPanel"});
    click("Canvas/SelectLevelPanel/Pages/Page_0/Level_4");
    step(1);
    EXPECT_EQ(world.scene_name(), "Splash") << "level 4 is locked: only the click";
    click("Canvas/SelectLevelPanel/Pages/Page_0/Level_3");
    step(1);
    EXPECT_EQ(world.scene_name(), "Loading");
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::Level), 3);

    start();
    show_only({"SplashPanel", "ExitPanel"});
    click("Canvas/ExitPanel/Box/Yes");
    EXPECT_TRUE(host.quit_asked);
}

// Level mode is stored the moment it is chosen, over an endless choice made before, and stays
// stored when the player backs out of the level list; only a later endless choice changes it.
TEST_F(MenuTest, LevelModeStoresModeZeroAtOnceAndKeepsIt) {
    start({{ProgressKeys::Mode, 1}});
    show_only({"ChooseModePanel"});
    click("Canvas/ChooseModePanel/Box/LevelMode");
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::Mode), 0);
    run_seconds(0.6f);
    ASSERT_TRUE(panel_open("SelectLevelPanel"));
    click("Canvas/SelectLevelPanel/Back");
    run_seconds(0.6f);
    ASSERT_TRUE(panel_open("ChooseModePanel"));
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::Mode), 0);
    click("Canvas/ChooseModePanel/Box/EndlessMode");
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::Mode), 1);
}

TEST_F(MenuTest, LeavingTheModeChoiceAsksForAnInterstitialAndTheTopBanner) {
    start();
    show_only({"ChooseModePanel"});
    const size_t banners = sdk.count("display_banner");
    sdk.interstitial_ready = true;
    click("Canvas/ChooseModePanel/Box/Back");
    EXPECT_EQ(sdk.count("show_interstitial"), 1u);
    EXPECT_EQ(sdk.count("display_banner"), banners + 1);
}

}  // namespace
}  // namespace menu_test
