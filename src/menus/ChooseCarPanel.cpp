/*
 * Drives the bus garage around CurrentCar, the index of the bus being browsed, which is kept apart
 * from the stored SelectedBus. An arrow click moves the index and starts ShowBus, which wraps it
 * into range, updates the offer and swaps the model half-way. isChangingBus locks the arrows until
 * that sequence ends or the panel is disabled. Buying and selecting act on CurrentCar, and
 * ownership and coins are read from the store at each use.
 */
#include "menus/ChooseCarPanel.h"

#include <cstdint>

#include "ads/GoogleMobileAdsDemoScript.h"
#include "menus/ChooseModePanel.h"
#include "menus/MenuSteps.h"
#include "menus/NeedMoreCashPanel.h"
#include "menus/NoticePanels.h"
#include "menus/SettingPanel.h"
#include "menus/SplashPanel.h"
#include "menus/UiManager.h"
#include "menus/WatchVideoPanel.h"
#include "platform/Format.h"
#include "platform/PrefStore.h"
#include "progress/ProgressKeys.h"

namespace {
// ShowBus waits this long twice, so a change takes 1.5 s with the swap at 0.75 s.
constexpr float kChangeStep = 0.75f;
constexpr float kShowcaseHeight = 0.1f;
bool owned(int bus) { return PrefStore::get_int(ProgressKeys::BusLockKey(bus)) == 1; }
int coins() { return PrefStore::get_int(ProgressKeys::Veltrano_Bus_Total_Cash); }
}  // namespace

void ChooseCarPanel::declare_operations(OperationsOf<ChooseCarPanel>& ops) {
    ops.sequence("ShowBus", &ChooseCarPanel::ShowBus)
        .operation("CarLeftClick", &ChooseCarPanel::CarLeftClick)
        .operation("CarRightClick", &ChooseCarPanel::CarRightClick)
        .operation("CarSelectClick", &ChooseCarPanel::CarSelectClick)
        .operation("CarBuyClick", &ChooseCarPanel::CarBuyClick)
        .operation("ChooseCarBackClick", &ChooseCarPanel::ChooseCarBackClick)
        .operation("watchVideoFreeCash", &ChooseCarPanel::watchVideoFreeCash)
        .operation("WatchVideoCoins", &ChooseCarPanel::WatchVideoCoins)
        .operation("SettingClick", &ChooseCarPanel::SettingClick)
        .operation("PlayClick", &ChooseCarPanel::PlayClick)
        .operation("EnableVideo", &ChooseCarPanel::EnableVideo);
}

// The bounds test makes an index outside the price list give 0 instead of reading past its end.
int ChooseCarPanel::price_of(int bus) const {
    return bus >= 0 && bus < static_cast<int>(CarCoins.size()) ? CarCoins[bus] : 0;
}

// Hides every bus before testing the index, so an index out of range or an empty entry leaves none
// showing.
void ChooseCarPanel::show_only(int bus) {
    for (auto& car : Car)
        if (car) car->set_active(false);
    if (bus < 0 || bus >= static_cast<int>(Car.size()) || !Car[bus]) return;
    Transform& t = Car[bus]->transform();
    Vec3 p = t.local_position();
    // Only the height is reset; x and z stay as they were.
    t.set_local_position({p.x, kShowcaseHeight, p.z});
    Car[bus]->set_active(true);
}

void ChooseCarPanel::on_begin() {
    CurrentCar = PrefStore::get_int(ProgressKeys::SelectedBus);
    if (Cash) Cash->text = std::to_string(coins());
    if (distanceTxt)
        distanceTxt->text =
            "DISTANCE : " +
            Format::number(PrefStore::get_float(ProgressKeys::Veltrano_Bus_Total_Distance), "F2") +
            " KM";
}

void ChooseCarPanel::on_disable() {
    // Closing the garage ends a bus change half-way; finish it here, or the arrows would stay
    // locked (and the old bus shown) for the rest of this visit to the menus.
    if (!isChangingBus) return;
    // ShowBus wraps CurrentCar before its first wait, so the index is already that of the new bus
    // here.
    show_only(CurrentCar);
    isChangingBus = false;
}

Sequence ChooseCarPanel::ShowBus() {
    isChangingBus = true;
    if (changeBusAnim) changeBusAnim->play();
    const int count = static_cast<int>(Car.size());
    // The arrows step without a bounds test, so the wrap happens here. With 5 buses, a right click
    // on 4 gives 5 and becomes 0; a left click on 0 gives -1 and becomes 4.
    if (CurrentCar >= count)
        CurrentCar = 0;
    else if (CurrentCar < 0)
        CurrentCar = count - 1;
    // The buy button and price already belong to the new bus while the old model is still on show
    // for the first wait.
    if (Buy) Buy->set_active(!owned(CurrentCar));
    if (BuyCash) BuyCash->text = Menu::grouped(price_of(CurrentCar));
    co_await wait_seconds(kChangeStep);
    show_only(CurrentCar);
    co_await wait_seconds(kChangeStep);
    // Cleared only after the second wait, so arrow clicks are ignored for the whole change and not
    // just until the swap.
    isChangingBus = false;
}

void ChooseCarPanel::CarLeftClick() {
    if (isChangingBus) return;
    Menu::click();
    --CurrentCar;
    start_sequence("ShowBus");
}

void ChooseCarPanel::CarRightClick() {
    if (isChangingBus) return;
    Menu::click();
    ++CurrentCar;
    start_sequence("ShowBus");
}

void ChooseCarPanel::CarSelectClick() {
    Menu::click();
    // A bus not owned gets the click effect and nothing else: the panel stays open and SelectedBus
    // is unchanged.
    if (!owned(CurrentCar)) return;
    if (UiManager* ui = Menu::ui()) {
        Menu::close(ui->chooseCarPanel.get());
        Menu::open(ui->chooseModePanel.get());
    }
    PrefStore::set_int(ProgressKeys::SelectedBus, CurrentCar);
    Menu::set_showcase_rotation(false);
}

void ChooseCarPanel::CarBuyClick() {
    Menu::click();
    const int price = price_of(CurrentCar);
    const int have = coins();
    if (have < price) {
        // Worked out in 64 bits: a stored total far below zero must not wrap the difference.
        const int64_t missing = int64_t{price} - have;
        // The difference is at least 1 in this branch, so "#,#" cannot come out blank. A price of
        // 5000 with 1200 in hand gives 3800.
        if (NeedCash) NeedCash->text = Format::number(static_cast<double>(missing), "#,#");
        if (HaveCash) HaveCash->text = Menu::coin_label(have);
        if (UiManager* ui = Menu::ui()) Menu::open(ui->needMoreCashPanel.get());
        return;
    }
    // The test above ensured that the coins cover the price; the negative amount takes them off
    // the total.
    const int left = Menu::pay(-price);
    PrefStore::set_int(ProgressKeys::BusLockKey(CurrentCar), 1);
    if (Buy) Buy->set_active(false);
    if (Cash) Cash->text = Menu::coin_label(left);
}

void ChooseCarPanel::WatchVideoCoins() {
    auto* ads = Menu::coin_video();
    // Null means offline or no ad manager; returning here leaves the buttons interactable for
    // another try.
    if (!ads) return;
    // The need-more-coins notice sets this flag for its own videos, so a request from the garage
    // has to clear it.
    need = false;
    for (auto& b : WatchVideoCoin)
        if (b) b->interactable = false;
    // The buttons come back by this timer and do not wait for the video's outcome.
    invoke_later("EnableVideo", kVideoButtonsPause);
    ads->Show_R();
}

void ChooseCarPanel::EnableVideo() {
    for (auto& b : WatchVideoCoin)
        if (b) b->interactable = true;
}

void ChooseCarPanel::watchVideoFreeCash() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::open(ui->watchVideoPanel.get());
}

void ChooseCarPanel::ChooseCarBackClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) {
        Menu::close(ui->chooseCarPanel.get());
        Menu::open(ui->splashPanel.get());
    }
    Menu::set_showcase_rotation(false);
}

void ChooseCarPanel::SettingClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::open(ui->settingPanel.get());
}

// Moves on without writing SelectedBus; that is done in CarSelectClick.
void ChooseCarPanel::PlayClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) {
        Menu::close(ui->chooseCarPanel.get());
        Menu::open(ui->chooseModePanel.get());
    }
}
