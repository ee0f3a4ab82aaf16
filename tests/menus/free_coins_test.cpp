// Free coins: each social page pays once, offline pages show the notice (Instagram pays
// without a network test), the Facebook app is never found on a desktop, and a watched video
// pays 100 once.
#include <gmock/gmock.h>

#include "menus/FreeCashPanel.h"
#include "menus/MenuTest.h"

namespace menu_test {
namespace {

struct Page {
    const char* button;
    const char* marker;
    const char* url;
    bool tests_network = true;  // clicks and tests the network first (all but Instagram)
};

const Page kPages[] = {{"Facebook", "FacebookLike", "https://127.0.0.1/fb"},
                       {"Instagram", "InstagramFollow", "https://127.0.0.1/insta", false},
                       {"Youtube", "YoutubeSubscribe", "https://127.0.0.1/yt"},
                       {"Google", "Google_Follow", "https://127.0.0.1/g"},
                       {"Twitter", "TwitterFollow", "https://127.0.0.1/tw"}};

void PrintTo(const Page& c, std::ostream* os) { *os << c.button; }

class SocialPage : public MenuTest, public ::testing::WithParamInterface<Page> {
  protected:
    std::string path() { return std::string("Canvas/FreeCashPanel/Box/") + GetParam().button; }
};

TEST_P(SocialPage, PaysOnceAndStaysPaidAcrossVisits) {
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, 1000}});
    show_only({"SplashPanel", "FreeCashPanel"});
    EXPECT_TRUE(interactable(path()));
    const uint64_t clicks_before = clicks();
    click(path());
    EXPECT_EQ(clicks() > clicks_before, GetParam().tests_network) << "click effect";
    EXPECT_EQ(coins(), 1100);
    EXPECT_EQ(PrefStore::get_int(GetParam().marker), 1);
    EXPECT_THAT(host.opened, ::testing::ElementsAre(GetParam().url));
    EXPECT_EQ(label("Canvas/ChooseCarPanel/CoinBox/Cash"), "1,100");
    EXPECT_FALSE(interactable(path()));

    // Reached again some other way, it still pays nothing.
    component_at<Button>(path())->interactable = true;
    click(path());
    EXPECT_EQ(coins(), 1100);

    load_scene("Splash");
    show_only({"SplashPanel", "FreeCashPanel"});
    EXPECT_FALSE(interactable(path())) << "paid pages stay disabled on later visits";
}

// Offline, a page that tests the network shows the notice and pays nothing; Instagram opens its
// page and pays all the same.
TEST_P(SocialPage, OfflineShowsTheNoticeAndPaysNothingExceptInstagram) {
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, 10}});
    show_only({"SplashPanel", "FreeCashPanel"});
    host.online = false;
    click(path());
    const bool pays = !GetParam().tests_network;
    EXPECT_EQ(panel_open("NoInternetPanel"), !pays);
    EXPECT_EQ(coins(), pays ? 110 : 10);
    EXPECT_EQ(PrefStore::get_int(GetParam().marker), pays ? 1 : 0);
    EXPECT_EQ(interactable(path()), !pays);
    if (pays) {
        EXPECT_THAT(host.opened, ::testing::ElementsAre(GetParam().url));
    } else {
        EXPECT_TRUE(host.opened.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Menus, SocialPage, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(MenuTest, FacebookOpensTheAppLinkOnlyWhenTheAppIsInstalled) {
    start();
    show_only({"SplashPanel", "FreeCashPanel"});
    FreeCashPanel& panel = *ui().freeCashPanel;
    EXPECT_FALSE(panel.checkPackageAppIsPresent("com.facebook.katana")) << "a desktop has no apps";
    host.packages = {"org.example.other", "com.facebook.katana"};
    EXPECT_TRUE(panel.checkPackageAppIsPresent("com.facebook.katana"));
    click("Canvas/FreeCashPanel/Box/Facebook");
    EXPECT_THAT(host.opened, ::testing::ElementsAre("https://127.0.0.1/fb-app"));
}

TEST_F(MenuTest, WatchedVideoPays100OnceAndClosesTheOffer) {
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, 5}});
    show_only({"ChooseCarPanel", "WatchVideoPanel"});
    sdk.rewarded_available = true;
    click("Canvas/WatchVideoPanel/Box/Watch");
    EXPECT_EQ(sdk.count("show_rewarded_video"), 1u);
    sdk.play_rewarded_video();
    EXPECT_EQ(coins(), 105);
    // A second reward event for the same video pays nothing more.
    sdk.events().rewarded_rewarded.emit(AdReward{"Reward", 1});
    EXPECT_EQ(coins(), 105);
    run_seconds(0.5f);
    EXPECT_THAT(open_panels(), ::testing::ElementsAre("ChooseCarPanel", "CongratsPanel"));
    EXPECT_EQ(label("Canvas/CongratsPanel/Box/Earn"), "100");
    EXPECT_EQ(label("Canvas/ChooseCarPanel/CoinBox/Cash"), "105");

    host.online = false;
    show_only({"ChooseCarPanel", "WatchVideoPanel"});
    click("Canvas/WatchVideoPanel/Box/Watch");
    EXPECT_TRUE(panel_open("NoInternetPanel"));
}

}  // namespace
}  // namespace menu_test

namespace menu_test {
namespace {

// With the shipped settings no page has an address: the store buttons say so with the
// try-again notice in other words (which gets its own words back for a missing video), and no
// social page is offered, nor pays when its handler is reached some other way.
TEST_F(MenuTest, ButtonsWithoutAnAddressSayTheyAreNotAvailable) {
    Settings::reset();
    const char* kTitle = "Canvas/TryAgainPanel/Box/Title";
    const char* kHint = "Canvas/TryAgainPanel/Box/Hint";
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, 10}});
    const std::string own_title = label(kTitle), own_hint = label(kHint);

    struct Case {
        const char* button;
        std::vector<std::string> before;
    } cases[] = {{"SplashPanel/MoreGames", {"SplashPanel"}},
                 {"RateUsPanel/Box/Rate", {"SplashPanel", "RateUsPanel"}},
                 {"RateUsPanel/Box/MoreGames", {"SplashPanel", "RateUsPanel"}}};
    for (const Case& c : cases) {
        show_only(c.before);
        ASSERT_TRUE(click(std::string("Canvas/") + c.button)) << c.button;
        run_seconds(0.45f);
        EXPECT_TRUE(panel_open("TryAgainPanel")) << c.button;
        EXPECT_EQ(label(kTitle), "NOT AVAILABLE") << c.button;
        EXPECT_EQ(label(kHint), "This page is not available.") << c.button;
        EXPECT_TRUE(host.opened.empty()) << c.button;
    }

    // No video ready: the same notice, in its own words.
    show_only({"SplashPanel"});
    sdk.rewarded_available = false;
    click("Canvas/SplashPanel/WatchVideo");
    EXPECT_TRUE(panel_open("TryAgainPanel"));
    EXPECT_EQ(label(kTitle), own_title);
    EXPECT_EQ(label(kHint), own_hint);

    show_only({"SplashPanel", "FreeCashPanel"});
    for (const Page& page : kPages) {
        const std::string path = std::string("Canvas/FreeCashPanel/Box/") + page.button;
        EXPECT_FALSE(interactable(path)) << page.button << " is offered without an address";
        component_at<Button>(path)->interactable = true;
        click(path);
        EXPECT_EQ(coins(), 10) << page.button;
        EXPECT_EQ(PrefStore::get_int(page.marker), 0) << page.button;
    }
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(panel_open("TryAgainPanel"));
    EXPECT_EQ(label(kTitle), "NOT AVAILABLE");
}

}  // namespace
}  // namespace menu_test
