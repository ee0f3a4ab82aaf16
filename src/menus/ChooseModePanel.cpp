/*
 * Stores the run mode and then leads on: level mode closes this panel and opens the level list
 * after a short delay, endless mode loads the "Loading" scene directly. Going back returns to the
 * garage and undoes what leaving it changed, by turning the showcase rotation on again.
 */
#include "menus/ChooseModePanel.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "menus/ChooseCarPanel.h"
#include "menus/MenuSteps.h"
#include "menus/SelectLevelPanel.h"
#include "menus/UiManager.h"
#include "platform/PrefStore.h"
#include "platform/Scenes.h"
#include "progress/ProgressKeys.h"

namespace {
// Gives the closing mode panel half a second before the level list opens.
constexpr float kPanelChangeDelay = 0.5f;
}

void ChooseModePanel::declare_operations(OperationsOf<ChooseModePanel>& ops) {
    ops.operation("Level_ModeClick", &ChooseModePanel::Level_ModeClick)
        .operation("Endless_ModeClick", &ChooseModePanel::Endless_ModeClick)
        .operation("CloseChooseModeClick", &ChooseModePanel::CloseChooseModeClick)
        .operation("OpenLevel", &ChooseModePanel::OpenLevel);
}

void ChooseModePanel::Level_ModeClick() {
    Menu::click();
    Progress::StoreRunMode(Progress::RunMode::Level);
    if (UiManager* ui = Menu::ui()) Menu::close(ui->chooseModePanel.get());
    // The string has to match the operation name registered above.
    invoke_later("OpenLevel", kPanelChangeDelay);
}

void ChooseModePanel::Endless_ModeClick() {
    Menu::click();
    Progress::StoreRunMode(Progress::RunMode::Endless);
    // The ad manager may be missing; the run starts all the same.
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->HideBanner(false);
    Scenes::load("Loading");
}

void ChooseModePanel::CloseChooseModeClick() {
    Menu::click();
    UiManager* ui = Menu::ui();
    if (ui) {
        Menu::close(ui->chooseModePanel.get());
        Menu::open(ui->chooseCarPanel.get());
    }
    auto* ads = GoogleMobileAdsDemoScript::Instance();
    if (ads) ads->Show_I();
    Menu::set_showcase_rotation(true);
    // Shows no banner while the splash's poster is up, as that helper tests for it.
    Menu::show_top_banner();
}

void ChooseModePanel::OpenLevel() {
    if (UiManager* ui = Menu::ui()) Menu::open(ui->selectLevelPanel.get());
}
