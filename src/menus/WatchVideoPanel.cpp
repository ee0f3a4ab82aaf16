/*
 * Handles the buttons of the video offer and of the coins-earned notice. Asking for the video does
 * not close the offer; that is left to its close button or to code that reaches the panel through
 * the UiManager.
 */
#include "menus/WatchVideoPanel.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/BGSound.h"
#include "menus/MenuSteps.h"
#include "menus/NoticePanels.h"
#include "menus/UiManager.h"

void WatchVideoPanel::declare_operations(OperationsOf<WatchVideoPanel>& ops) {
    ops.operation("WatchVideoToCash", &WatchVideoPanel::WatchVideoToCash)
        .operation("CloseWatchVideo", &WatchVideoPanel::CloseWatchVideo);
}

void WatchVideoPanel::WatchVideoToCash() {
    // No video is shown when coin_video gives null.
    if (auto* ads = Menu::coin_video()) ads->Show_R();
}

void WatchVideoPanel::CloseWatchVideo() {
    if (BGSound* s = BGSound::instance.get()) s->BTEffect();
    Menu::close(this);
}

void CongratsPanel::declare_operations(OperationsOf<CongratsPanel>& ops) {
    ops.operation("CloseCongratsClick", &CongratsPanel::CloseCongratsClick);
}

void CongratsPanel::CloseCongratsClick() {
    Menu::click();
    // Closes the panel the UiManager holds, whereas CloseWatchVideo closes its own object.
    if (UiManager* ui = Menu::ui()) Menu::close(ui->congratsPanel.get());
}
