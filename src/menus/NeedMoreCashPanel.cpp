/*
 * Handles the notice opened when a purchase falls short: offers a video for coins, closes the
 * notice and rewrites its coin label. The label and the need flag live on the garage panel, so
 * both are reached through the menu manager.
 */
#include "menus/NeedMoreCashPanel.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "menus/ChooseCarPanel.h"
#include "menus/MenuSteps.h"
#include "menus/NoticePanels.h"
#include "menus/UiManager.h"
#include "platform/PrefStore.h"
#include "progress/ProgressKeys.h"

void NeedMoreCashPanel::declare_operations(OperationsOf<NeedMoreCashPanel>& ops) {
    ops.operation("WatchVideoNeedCoins", &NeedMoreCashPanel::WatchVideoNeedCoins)
        .operation("CloseNeedClick", &NeedMoreCashPanel::CloseNeedClick)
        .operation("NeedCoinsUpdate", &NeedMoreCashPanel::NeedCoinsUpdate);
}

void NeedMoreCashPanel::WatchVideoNeedCoins() {
    auto* ads = Menu::coin_video();
    if (!ads) return;
    // Set after the null test, so a press that cannot lead to a video leaves the flag alone, and
    // before Show_R, so it is in place when the video is asked for.
    if (UiManager* ui = Menu::ui(); ui && ui->chooseCarPanel) ui->chooseCarPanel->need = true;
    ads->Show_R();
}

void NeedMoreCashPanel::CloseNeedClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::close(ui->needMoreCashPanel.get());
}

void NeedMoreCashPanel::NeedCoinsUpdate() {
    UiManager* ui = Menu::ui();
    if (!ui || !ui->chooseCarPanel || !ui->chooseCarPanel->HaveCash) return;
    // Reads the total afresh from the store, so it has to run after new coins have been stored.
    ui->chooseCarPanel->HaveCash->text =
        Menu::coin_label(PrefStore::get_int(ProgressKeys::Veltrano_Bus_Total_Cash));
}
