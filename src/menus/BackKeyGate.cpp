/*
 * Recomputes one canvas flag from the active state of the menu manager's panels, keeping no state
 * of its own between calls.
 */
#include "menus/BackKeyGate.h"

#include "menus/ChooseCarPanel.h"
#include "menus/ChooseModePanel.h"
#include "menus/FreeCashPanel.h"
#include "menus/NeedMoreCashPanel.h"
#include "menus/NoticePanels.h"
#include "menus/SelectLevelPanel.h"
#include "menus/SettingPanel.h"
#include "menus/SplashPanel.h"
#include "menus/UiManager.h"
#include "menus/WatchVideoPanel.h"
#include "platform/Ui.h"

void BackKeyGate::declare_operations(OperationsOf<BackKeyGate>& ops) {
    ops.operation("Refresh", &BackKeyGate::Refresh);
}

namespace {
// A null panel counts as closed.
bool open(Behaviour* panel) { return panel && panel->object().active_self(); }
}  // namespace

void BackKeyGate::Refresh() {
    auto* canvas = object().get_component<Canvas>();
    UiManager* ui = UiManager::instance.get();
    if (!canvas || !ui) return;
    // Holds the manager's panels except the splash; one left out here would count as closed.
    Behaviour* others[] = {
        ui->chooseCarPanel.get(),    ui->settingPanel.get(),     ui->freeCashPanel.get(),
        ui->chooseModePanel.get(),   ui->selectLevelPanel.get(), ui->congratsPanel.get(),
        ui->needMoreCashPanel.get(), ui->rateUsPanel.get(),      ui->exitPanel.get(),
        ui->noInternetPanel.get(),   ui->tryAgainPanel.get(),    ui->watchVideoPanel.get()};
    bool other_open = false;
    for (Behaviour* p : others) other_open |= open(p);
    // Splash alone gives false || false, so the canvas goes off. Splash with the settings over it
    // gives false || true, and no panel at all gives true || false: both leave it on.
    canvas->enabled = !open(ui->splashPanel.get()) || other_open;
}
