// The bus garage: browsing in both directions with the 1.5 s lock, buying, the need-more-coins
// notice under two locales, choosing, the distance label and the video buttons' pause.
#include <gmock/gmock.h>

#include <cstdint>
#include <limits>

#include "menus/ChooseCarPanel.h"
#include "menus/MenuTest.h"
#include "platform/Format.h"

namespace menu_test {
namespace {

// The helpers press the scene's own buttons and then run time forward, so the tests go through the
// same handlers as a player. After a change they wait 1.6 s, because the arrows stay locked for
// 1.5 s.
class Garage : public MenuTest {
  protected:
    ChooseCarPanel& garage() { return *ui().chooseCarPanel; }
    // Opens the garage as the splash's play button does and waits for the bus to show.
    void open_garage() {
        click("Canvas/SplashPanel/Play");
        run_seconds(1.6f);
    }
    // Steps right to bus n, waiting out each change.
    void browse_to(int n) {
        // n must be the index of a bus: the loop ends when CurrentCar reaches it, going past the
        // last bus to the first if needed. A press during a change is ignored, hence the wait.
        while (garage().CurrentCar != n) {
            click("Canvas/ChooseCarPanel/Right");
            run_seconds(1.6f);
        }
    }
    int shown_bus() {
        // Counts every active bus instead of stopping at the first, so two buses shown at once
        // fail the check. With none active the result is -1.
        int shown = -1, count = 0;
        for (size_t i = 0; i < garage().Car.size(); ++i)
            if (garage().Car[i]->active_self()) shown = static_cast<int>(i), ++count;
        EXPECT_EQ(count, 1) << "one bus on the turntable";
        return shown;
    }
    // The locale is set through a static call and would carry over into later tests of the same
    // run, so it is put back here for NeedMoreCoins, which changes it.
    ~Garage() override { Format::set_locale("en-US"); }
};

TEST_F(Garage, HasEveryBusFileWithItsPrice) {
    start();
    const int buses = static_cast<int>(garage().Car.size());
    EXPECT_GE(buses, 3);
    // An assertion, because the loop below uses positions in Car to index CarCoins.
    ASSERT_EQ(garage().CarCoins.size(), garage().Car.size());
    EXPECT_EQ(garage().CarCoins[0], 0);
    for (int n = 1; n < buses; ++n) EXPECT_GT(garage().CarCoins[n], garage().CarCoins[n - 1]);
}

TEST_F(Garage, ArrowsWrapBothWaysAndWaitForEachChange) {
    start();
    open_garage();
    const int buses = static_cast<int>(garage().Car.size());
    EXPECT_EQ(shown_bus(), 0);

    click("Canvas/ChooseCarPanel/Left");
    run_seconds(0.8f);
    // The new bus is on the turntable by 0.8 s, before the 1.5 s lock ends, so the bus shown does
    // not tell whether the change is over.
    EXPECT_EQ(shown_bus(), buses - 1) << "left from the first bus shows the last";
    // An ignored press makes no click sound, so an unchanged play count shows that the handler
    // turned it away.
    const uint64_t clicks_mid_change = clicks();
    click("Canvas/ChooseCarPanel/Right");  // 0.8 s into the change: ignored, no click
    EXPECT_EQ(clicks(), clicks_mid_change);
    run_seconds(0.65f);  // 1.45 s: still changing
    EXPECT_TRUE(garage().isChangingBus);
    click("Canvas/ChooseCarPanel/Right");
    EXPECT_EQ(clicks(), clicks_mid_change);
    // 0.8 + 0.65 + 0.1 = 1.55 s since the Left press, just past the 1.5 s lock. Had one of the
    // Right presses counted, CurrentCar would have wrapped to 0.
    run_seconds(0.1f);
    EXPECT_FALSE(garage().isChangingBus);
    EXPECT_EQ(garage().CurrentCar, buses - 1);

    click("Canvas/ChooseCarPanel/Right");
    run_seconds(1.6f);
    EXPECT_EQ(shown_bus(), 0) << "right from the last bus shows the first";
}

TEST_F(Garage, ClosingMidChangeFinishesItSoTheArrowsWorkWhenBack) {
    start();
    open_garage();
    click("Canvas/ChooseCarPanel/Right");
    run_seconds(0.2f);
    click("Canvas/ChooseCarPanel/Play");  // to the mode choice while the bus changes
    run_seconds(0.5f);
    click("Canvas/ChooseModePanel/Box/Back");
    run_seconds(0.5f);
    // 0.2 + 0.5 + 0.5 = 1.2 s since the arrow was pressed, less than the 1.5 s a change takes. The
    // lock being off already means that leaving the garage ended the change, not the clock.
    EXPECT_FALSE(garage().isChangingBus);
    EXPECT_EQ(shown_bus(), 1);
    click("Canvas/ChooseCarPanel/Right");
    run_seconds(1.6f);
    EXPECT_EQ(shown_bus(), 2);
}

TEST_F(Garage, BuyingWithExactlyThePriceLeavesZeroAndTheBusMustStillBeChosen) {
    start();
    const int price = 2500;
    ASSERT_EQ(garage().CarCoins.at(1), price);
    // The price had to be checked in a loaded scene, so the save is seeded afterwards, with the
    // set-up values start() uses, and the scene is loaded again to begin with that total.
    seed_all({{ProgressKeys::FirstTimeBusVeltrano, ProgressKeys::FirstTimeMarker},
              {ProgressKeys::BusLockKey(0), 1},
              {ProgressKeys::Map_Unlock, 1},
              {ProgressKeys::Veltrano_Bus_Total_Cash, price}});
    load_scene("Splash");
    open_garage();
    click("Canvas/ChooseCarPanel/Right");
    run_seconds(1.6f);
    EXPECT_TRUE(active("Canvas/ChooseCarPanel/Buy"));
    EXPECT_EQ(label("Canvas/ChooseCarPanel/Buy/BuyButton/Price"), "2,500");
    click("Canvas/ChooseCarPanel/Select");
    EXPECT_TRUE(panel_open("ChooseCarPanel")) << "a bus for sale cannot be chosen";

    click("Canvas/ChooseCarPanel/Buy/BuyButton");
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(label("Canvas/ChooseCarPanel/CoinBox/Cash"), "0");
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::BusLockKey(1)), 1);
    EXPECT_FALSE(active("Canvas/ChooseCarPanel/Buy"));
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::SelectedBus), 0) << "bought, not chosen";

    click("Canvas/ChooseCarPanel/Select");
    EXPECT_EQ(PrefStore::get_int(ProgressKeys::SelectedBus), 1);
    run_seconds(0.5f);
    EXPECT_TRUE(panel_open("ChooseModePanel"));

    // The next visit shows the chosen bus.
    load_scene("Splash");
    open_garage();
    EXPECT_EQ(shown_bus(), 1);
}

// One total against a price of 2500. `need` is the price less the coins and `have` the coins, as
// the labels print them: 1000 coins in en-US give "1,500" and "1,000".
struct NeedCase {
    const char* locale;
    int coins;
    const char* need;
    const char* have;
};

void PrintTo(const NeedCase& c, std::ostream* os) { *os << c.locale << " " << c.coins; }

class NeedMoreCoins : public Garage, public ::testing::WithParamInterface<NeedCase> {};

TEST_P(NeedMoreCoins, ShowsTheMissingAmountInTheLocale) {
    const NeedCase& c = GetParam();
    Format::set_locale(c.locale);
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, c.coins}});
    // Fixed here so that the expected amounts do not depend on the scene's price for bus 2. It has
    // to follow start(), which loads the scene holding this panel.
    garage().CarCoins.at(2) = 2500;
    open_garage();
    browse_to(2);
    click("Canvas/ChooseCarPanel/Buy/BuyButton");
    EXPECT_TRUE(panel_open("NeedMoreCashPanel"));
    EXPECT_EQ(label("Canvas/NeedMoreCashPanel/Box/NeedCash"), c.need);
    EXPECT_EQ(label("Canvas/NeedMoreCashPanel/Box/HaveCash"), c.have);
    EXPECT_EQ(coins(), c.coins);
}

// The last row's amount is 2500 + 2,147,483,648 = 2,147,486,148, above the int limit of
// 2,147,483,647, so a difference taken in int would overflow. Its total is expected without group
// separators.
INSTANTIATE_TEST_SUITE_P(Menus, NeedMoreCoins,
                         ::testing::Values(NeedCase{"en-US", 1000, "1,500", "1,000"},
                                           NeedCase{"de-DE", 1000, "1.500", "1.000"},
                                           NeedCase{"en-US", 0, "2,500", "0"},
                                           NeedCase{"de-DE", 0, "2.500", "0"},
                                           // A stored total at the int limit: the exact
                                           // difference, which no int holds.
                                           NeedCase{"en-US", std::numeric_limits<int32_t>::min(),
                                                    "2,147,486,148", "-2147483648"}));

TEST_F(Garage, VideoFromTheNoticeClosesItWhenItPays) {
    start({{ProgressKeys::Veltrano_Bus_Total_Cash, 1000}});
    open_garage();
    // 1000 coins cannot pay for bus 2: prices rise from bus to bus and bus 1 already costs 2500.
    browse_to(2);
    click("Canvas/ChooseCarPanel/Buy/BuyButton");
    sdk.rewarded_available = true;
    click("Canvas/NeedMoreCashPanel/Box/Watch");
    EXPECT_TRUE(garage().need);
    sdk.play_rewarded_video();
    run_seconds(0.5f);
    EXPECT_FALSE(panel_open("NeedMoreCashPanel"));
    EXPECT_TRUE(panel_open("CongratsPanel"));
    EXPECT_EQ(coins(), 1100);
    // After this reward the coin box is expected in plain digits, while the notice groups the same
    // total.
    EXPECT_EQ(label("Canvas/ChooseCarPanel/CoinBox/Cash"), "1100");
    EXPECT_EQ(label("Canvas/NeedMoreCashPanel/Box/HaveCash"), "1,100");
}

TEST_F(Garage, ShowsTheDistanceDriven) {
    // A stored distance that is not a number, or infinite, reads as 0 (with a warning).
    const struct {
        float stored;
        const char* shown;
    } cases[] = {{12.5f, "DISTANCE : 12.50 KM"},
                 {std::numeric_limits<float>::quiet_NaN(), "DISTANCE : 0.00 KM"},
                 {std::numeric_limits<float>::infinity(), "DISTANCE : 0.00 KM"},
                 {-std::numeric_limits<float>::infinity(), "DISTANCE : 0.00 KM"}};
    for (const auto& c : cases) {
        start({{ProgressKeys::Veltrano_Bus_Total_Distance, c.stored}});
        open_garage();
        EXPECT_EQ(label("Canvas/ChooseCarPanel/Distance"), c.shown) << c.stored;
    }
}

TEST_F(Garage, VideoButtonsComeBackSevenSecondsAfterAPress) {
    start();
    open_garage();
    sdk.rewarded_available = false;  // no video: the try-again notice, the buttons still pause
    click("Canvas/ChooseCarPanel/VideoCoins");
    EXPECT_TRUE(panel_open("TryAgainPanel"));
    EXPECT_FALSE(interactable("Canvas/ChooseCarPanel/VideoCoins"));
    run_seconds(6.9f);
    EXPECT_FALSE(interactable("Canvas/ChooseCarPanel/VideoCoins"));
    // 6.9 + 0.15 = 7.05 s, so the two checks bracket the 7 s pause.
    run_seconds(0.15f);
    EXPECT_TRUE(interactable("Canvas/ChooseCarPanel/VideoCoins"));

    // With no network the press opens the notice but does not begin the 7 s pause.
    host.online = false;
    click("Canvas/ChooseCarPanel/VideoCoins");
    EXPECT_TRUE(panel_open("NoInternetPanel"));
    EXPECT_TRUE(interactable("Canvas/ChooseCarPanel/VideoCoins")) << "offline changes nothing else";
}

}  // namespace
}  // namespace menu_test
