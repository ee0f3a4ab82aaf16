/*
 * Carries out the buttons of four small menu panels: a sound in most cases, then the button's one
 * job, then the closing of a panel. A panel is closed either through the UiManager's reference or
 * as the object the method runs on. The rate-us part also works with two stored values, RateClick
 * (a prompt is due) and RateYes (no automatic prompt any more).
 */
#include "menus/NoticePanels.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/BGSound.h"
#include "menus/MenuSteps.h"
#include "menus/UiManager.h"
#include "platform/HostOs.h"
#include "platform/PrefStore.h"
#include "progress/ProgressKeys.h"

void RateUsPanel::declare_operations(OperationsOf<RateUsPanel>& ops) {
    ops.operation("RateClick", &RateUsPanel::RateClick)
        .operation("CloseRateClick", &RateUsPanel::CloseRateClick)
        .operation("MoreGames", &RateUsPanel::MoreGames)
        .operation("RateUSAlert", &RateUsPanel::RateUSAlert);
}

void RateUsPanel::RateClick() {
    Menu::click();
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->RateUs();
    // Stored whether or not the ad object was there. RateUSAlert opens the panel only while this
    // value is 0, so the click ends the automatic prompts.
    PrefStore::set_int(ProgressKeys::RateYes, 1);
    if (UiManager* ui = Menu::ui()) Menu::close(ui->rateUsPanel.get());
}

void RateUsPanel::CloseRateClick() {
    Menu::click();
    // RateYes is left as it is, so the prompt can come back the next time RateClick is 1.
    if (UiManager* ui = Menu::ui()) Menu::close(ui->rateUsPanel.get());
}

void RateUsPanel::MoreGames() {
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->MoreGames();
    Menu::close(this);
}

void RateUsPanel::RateUSAlert() {
    // With RateClick 1 and RateYes 0 the panel opens; with both at 1 nothing happens and RateClick
    // stays 1.
    if (PrefStore::get_int(ProgressKeys::RateClick) == 1 &&
        PrefStore::get_int(ProgressKeys::RateYes) == 0) {
        if (UiManager* ui = Menu::ui()) Menu::open(ui->rateUsPanel.get());
        // Uses up the request, so one request gives one prompt.
        PrefStore::set_int(ProgressKeys::RateClick, 0);
    }
}

void ExitPanel::declare_operations(OperationsOf<ExitPanel>& ops) {
    ops.operation("Exit_YesClick", &ExitPanel::Exit_YesClick)
        .operation("Exit_NoClick", &ExitPanel::Exit_NoClick);
}

void ExitPanel::Exit_YesClick() { Os::host().quit(); }

void ExitPanel::Exit_NoClick() {
    Menu::click();
    Menu::close(this);
}

void NoInternetPanel::declare_operations(OperationsOf<NoInternetPanel>& ops) {
    ops.operation("CloseNoInternetClick", &NoInternetPanel::CloseNoInternetClick);
}

void NoInternetPanel::CloseNoInternetClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::close(ui->noInternetPanel.get());
}

void TryAgainPanel::declare_operations(OperationsOf<TryAgainPanel>& ops) {
    ops.operation("CloseTryAgain", &TryAgainPanel::CloseTryAgain);
}

void TryAgainPanel::CloseTryAgain() {
    if (BGSound* s = BGSound::instance.get()) s->BTEffect();
    Menu::close(this);
}
