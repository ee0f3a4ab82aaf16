// The menu manager: the level list's stars, locks and marker, the rate prompt after a run, the
// back key, the music, and the splash's video and poster buttons.
#include <gmock/gmock.h>

#include "engine/runtime/ScriptedInput.h"
#include "menus/LevelScript.h"
#include "menus/MenuTest.h"
#include "menus/SelectLevelPanel.h"
#include "menus/SplashPanel.h"

namespace menu_test {
namespace {

// How one level's button looks, read from the scene by look(), so that a case can state it in a
// line: {false, "**-", false} is an open level with two stars and no marker.
struct LevelLook {
    bool locked;
    std::string stars;  // each star image in order: '*' filled, '-' empty
    bool marker;
};

// `stored` gives star counts from level 1 on, and levels past its end get no entry; `expect` lists
// just the levels whose look the case checks.
struct StarCase {
    int map_unlock;
    std::vector<int> stored;                        // stars of levels 1, 2, ...
    std::vector<std::pair<int, LevelLook>> expect;  // level -> look
};

void PrintTo(const StarCase& c, std::ostream* os) { *os << "Map_Unlock " << c.map_unlock; }

class StarLevels : public MenuTest, public ::testing::WithParamInterface<StarCase> {
  protected:
    LevelLook look(int level) {
        // Levels count from 1, the list from 0; at() throws for a level outside the list instead
        // of reading past its end.
        LevelScript& l = *ui().selectLevelPanel->levelScript.at(level - 1);
        LevelLook out{l.lockImg->enabled, "", l.currentLevel->active_self()};
        // The two images are alternatives, so exactly one of them must be enabled.
        EXPECT_NE(l.lockImg->enabled, l.unlockImg->enabled) << "level " << level;
        for (auto& s : l.stars) out.stars += s->texture == l.starTexture[1] ? '*' : '-';
        return out;
    }
};

TEST_P(StarLevels, ShowStarsLocksAndTheMarker) {
    const StarCase& c = GetParam();
    // Built by hand, because the number of stars differs by case while start() takes a list
    // written out in the call. Map_Unlock comes from the case in place of the 1 that start()
    // stores.
    std::vector<game_test::Seed> seeds = {
        {ProgressKeys::FirstTimeBusVeltrano, ProgressKeys::FirstTimeMarker},
        {ProgressKeys::Map_Unlock, c.map_unlock}};
    for (size_t i = 0; i < c.stored.size(); ++i)
        seeds.push_back({ProgressKeys::StarKey(static_cast<int>(i) + 1), c.stored[i]});
    seed_all(seeds);
    load_scene("Splash");
    step(1);
    // Stops the test on another count, since the loop below looks up all levels from 1 to 45.
    ASSERT_EQ(ui().selectLevelPanel->levelScript.size(), 45u);
    int markers = 0;
    // Goes through every level, not just those in `expect`, so a stray second marker is caught;
    // look() also checks each level's lock images on the way.
    for (int n = 1; n <= 45; ++n) markers += look(n).marker ? 1 : 0;
    EXPECT_EQ(markers, 1) << "one marker";
    for (auto& [level, want] : c.expect) {
        LevelLook got = look(level);
        EXPECT_EQ(got.locked, want.locked) << "level " << level;
        EXPECT_EQ(got.stars, want.stars) << "level " << level;
        EXPECT_EQ(got.marker, want.marker) << "level " << level;
    }
}

// Levels up to Map_Unlock are open and the marker sits on that level. In the second case level 6
// has 3 stars stored but lies past 5, so it shows locked and empty. 46 is past the list's end, so
// the marker stays on 45.
INSTANTIATE_TEST_SUITE_P(
    Menus, StarLevels,
    ::testing::Values(
        StarCase{
            1,
            {},
            {{1, {false, "---", true}}, {2, {true, "---", false}}, {45, {true, "---", false}}}},
        // Stars fill from the first image on.
        StarCase{5,
                 {3, 2, 0, 1, 0, 3},
                 {{1, {false, "***", false}},
                  {2, {false, "**-", false}},
                  {3, {false, "---", false}},
                  {4, {false, "*--", false}},
                  {5, {false, "---", true}},
                  {6, {true, "---", false}},
                  {45, {true, "---", false}}}},
        // After the last level has been won: everything unlocked, the marker on the last one.
        StarCase{46,
                 {1},
                 {{1, {false, "*--", false}},
                  {30, {false, "---", false}},
                  {45, {false, "---", true}}}}));

TEST_F(MenuTest, RatePromptOpensHalfASecondAfterAHomeReturnAndOnlyOnce) {
    start({{ProgressKeys::RateClick, 1}});
    // Counted after start(), so that requests made during loading do not matter.
    const size_t banners = sdk.count("display_banner");
    run_seconds(0.4f);
    EXPECT_FALSE(panel_open("RateUsPanel"));
    run_seconds(0.15f);
    EXPECT_TRUE(panel_open("RateUsPanel"));
    // Opening the prompt clears the stored request, which is why the next visit does not show it.
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::RateClick), 0);
    EXPECT_EQ(sdk.count("display_banner"), banners + 1) << "the top banner is asked for too";

    // Uses load_scene() rather than start(), which would seed the save again.
    load_scene("Splash");  // the next visit to the menus
    run_seconds(1);
    EXPECT_FALSE(panel_open("RateUsPanel"));
}

TEST_F(MenuTest, NoRatePromptOnceRatedButStillTheBanner) {
    start({{ProgressKeys::RateClick, 1}, {ProgressKeys::RateYes, 1}});
    const size_t banners = sdk.count("display_banner");
    run_seconds(1);
    EXPECT_FALSE(panel_open("RateUsPanel"));
    EXPECT_EQ(sdk.count("display_banner"), banners + 1);

    start();
    click("Canvas/SplashPanel/RateUs");
    // Read with no frame run since the click, so the handler itself must store it.
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::RateYes), 1) << "stored before the panel opens";
}

TEST_F(MenuTest, BackKeyAsksToQuitOnlyFromTheSplashScreen) {
    engine::ScriptedInput keys;
    world.set_input_source(&keys);
    start();
    keys.press(Key::Escape);
    step(2);
    EXPECT_TRUE(panel_open("ExitPanel"));
    keys.release(Key::Escape);
    click("Canvas/ExitPanel/Box/No");
    run_seconds(0.5f);
    EXPECT_FALSE(panel_open("ExitPanel"));

    for (const char* over : {"ChooseCarPanel", "SettingPanel", "SelectLevelPanel"}) {
        // The settings lie over the splash, which stays open beneath them; the other two panels
        // take its place. The key must be ignored both with the splash covered and with it closed.
        show_only(over == std::string("SettingPanel")
                      ? std::vector<std::string>{"SplashPanel", over}
                      : std::vector<std::string>{over});
        keys.press(Key::Escape);
        step(3);
        keys.release(Key::Escape);
        step(1);
        EXPECT_FALSE(panel_open("ExitPanel")) << "with " << over << " open";
    }
    // `keys` is a local object while `world` belongs to the fixture and outlives it, so the
    // pointer is taken back. The checks above do not return on failure, so this line is still
    // reached.
    world.set_input_source(nullptr);
}

TEST_F(MenuTest, MenuSceneStartsTheMenuMusicAndStopsTheDrivingMusic) {
    start();
    BGSound& sound = *BGSound::instance;
    EXPECT_TRUE(sound.BackGroundSound->is_playing());
    sound.Playarea->play();
    // Taken before the reload: the menu music is already playing, so entering the menus again must
    // not add a play.
    const uint64_t plays = sound.BackGroundSound->play_count();
    load_scene("Splash");
    step(1);
    EXPECT_EQ(BGSound::instance.get(), &sound) << "the first holder stays";
    EXPECT_FALSE(sound.Playarea->is_playing());
    EXPECT_EQ(sound.BackGroundSound->play_count(), plays) << "the menu music does not restart";
}

TEST_F(MenuTest, SplashVideoOfflineShowsTheNoticeAndOnlinePaysThroughTheAdManager) {
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, 50}});
    host.online = false;
    click("Canvas/SplashPanel/WatchVideo");
    EXPECT_TRUE(panel_open("NoInternetPanel"));
    EXPECT_EQ(sdk.count("show_rewarded_video"), 0u);

    // Calling start() again also puts the network back on.
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, 50}});
    sdk.rewarded_available = true;
    click("Canvas/SplashPanel/WatchVideo");
    sdk.play_rewarded_video();
    step(1);
    EXPECT_EQ(coins(), 150);
    EXPECT_TRUE(panel_open("CongratsPanel"));
    EXPECT_EQ(label("Canvas/CongratsPanel/Box/Earn"), "100");

    start();
    sdk.rewarded_available = false;
    click("Canvas/SplashPanel/WatchVideo");
    EXPECT_TRUE(panel_open("TryAgainPanel")) << "no video: try again";
}

// The poster arrives before the rate check 0.5 s after the menus begin: the banner it hid
// stays hidden while it is shown, and closing it does not bring the banner back.
TEST_F(MenuTest, ThePosterKeepsTheTopBannerHiddenWhileItIsShown) {
    start();
    GoogleMobileAdsDemoScript& ads = *GoogleMobileAdsDemoScript::Instance();
    ads.applinkURL = "https://127.0.0.1/other-game";
    // What the poster's arrival does (the promotion download): hide the banner, show the poster.
    ads.HideBanner_Top(false);
    component_at<Animation>("Canvas/SplashPanel/Poster")->play("Open");
    // Clears the requests made so far, so that a count of 0 below covers just the time from here,
    // including the check at 0.5 s.
    sdk.calls.clear();
    run_seconds(1);
    EXPECT_EQ(sdk.count("display_banner"), 0u) << "the rate check asked for the banner";
    EXPECT_TRUE(ui().splashPanel->PosterShown());

    click("Canvas/SplashPanel/Poster/Close");
    run_seconds(1);
    EXPECT_FALSE(ui().splashPanel->PosterShown());
    EXPECT_EQ(sdk.count("display_banner"), 0u);
}

TEST_F(MenuTest, PosterTapOpensThePromotedAppAndClosesThePoster) {
    start();
    GoogleMobileAdsDemoScript::Instance()->applinkURL = "https://127.0.0.1/other-game";
    Animation* poster = component_at<Animation>("Canvas/SplashPanel/Poster");
    poster->play("Open");
    run_seconds(0.5f);
    click("Canvas/SplashPanel/Poster/Image");
    EXPECT_THAT(host.opened, ::testing::ElementsAre("https://127.0.0.1/other-game"));
    // No time has run since the tap, so the closing clip is still playing here.
    EXPECT_TRUE(poster->is_playing("Close"));
}

}  // namespace
}  // namespace menu_test
