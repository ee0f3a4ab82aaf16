/*
 * Routes the first screen's buttons to the other menu panels, the ad object and the poster
 * overlay. Most panels open on top of the splash, which stays open; PlayClick alone closes it and
 * hands over to the garage. The poster's state is not kept in a flag but read from the clip its
 * animation played last.
 */
#include "menus/SplashPanel.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "menus/ChooseCarPanel.h"
#include "menus/FreeCashPanel.h"
#include "menus/MenuSteps.h"
#include "menus/NoticePanels.h"
#include "menus/SettingPanel.h"
#include "menus/UiManager.h"
#include "platform/HostOs.h"
#include "platform/PrefStore.h"
#include "progress/ProgressKeys.h"

void SplashPanel::declare_operations(OperationsOf<SplashPanel>& ops) {
    ops.operation("PlayClick", &SplashPanel::PlayClick)
        .operation("SettingClick", &SplashPanel::SettingClick)
        .operation("RateAlertClick", &SplashPanel::RateAlertClick)
        .operation("MoreGames", &SplashPanel::MoreGames)
        .operation("FreeCashClick", &SplashPanel::FreeCashClick)
        .operation("WatchVideoToCash", &SplashPanel::WatchVideoToCash)
        .operation("OnExitClick", &SplashPanel::OnExitClick)
        .operation("ClosePoster", &SplashPanel::ClosePoster)
        .operation("PosterClick", &SplashPanel::PosterClick);
}

void SplashPanel::PlayClick() {
    Menu::click();
    UiManager* ui = Menu::ui();
    // Leaves before anything is closed, so without a UiManager the splash stays on the screen.
    if (!ui) return;
    Menu::close(ui->splashPanel.get());
    Menu::open(ui->chooseCarPanel.get());
    if (ChooseCarPanel* garage = ui->chooseCarPanel.get()) garage->start_sequence("ShowBus");
    Menu::set_showcase_rotation(true);
}

void SplashPanel::SettingClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::open(ui->settingPanel.get());
}

void SplashPanel::RateAlertClick() {
    Menu::click();
    // Opening the panel by hand already sets RateYes, so the automatic prompt no longer appears,
    // even if the player then closes the panel without rating.
    PrefStore::set_int(ProgressKeys::RateYes, 1);
    if (UiManager* ui = Menu::ui()) Menu::open(ui->rateUsPanel.get());
}

void SplashPanel::MoreGames() {
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->MoreGames();
}

void SplashPanel::FreeCashClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::open(ui->freeCashPanel.get());
}

void SplashPanel::WatchVideoToCash() {
    // When coin_video gives null, no video is asked for.
    if (auto* ads = Menu::coin_video()) ads->Show_R();
}

void SplashPanel::OnExitClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::open(ui->exitPanel.get());
}

void SplashPanel::ClosePoster() {
    Menu::click();
    if (bg) bg->play("Close");
}

void SplashPanel::PosterClick() {
    Menu::click();
    // The link is held by the ad object; without that object the click only closes the poster.
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) Os::host().open_url(ads->applinkURL);
    if (bg) bg->play("Close");
}

bool SplashPanel::PosterShown() const {
    // An animation keeps its clip name after the clip has run out, so the poster counts as shown
    // until "Close" is played. The last test makes the answer false while the splash or a parent
    // of it is inactive.
    return bg && bg->current_clip() == "Open" && object().active_in_hierarchy();
}
