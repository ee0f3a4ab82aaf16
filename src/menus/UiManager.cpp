/*
 * Sets up the menu scene and answers the ad manager's questions about it. on_create publishes the
 * manager and its hub; on_begin then fills in the level list, starts the music and schedules the
 * rate-us check; on_update watches the back key. The hub's accessors read the same panel
 * references and give null or false where a panel is absent.
 */
#include "menus/UiManager.h"

#include <algorithm>

#include "common/BGSound.h"
#include "common/MyExtension.h"
#include "menus/ChooseCarPanel.h"
#include "menus/ChooseModePanel.h"
#include "menus/FreeCashPanel.h"
#include "menus/MenuSteps.h"
#include "menus/NeedMoreCashPanel.h"
#include "menus/NoticePanels.h"
#include "menus/SelectLevelPanel.h"
#include "menus/SettingPanel.h"
#include "menus/SplashPanel.h"
#include "menus/WatchVideoPanel.h"
#include "platform/Globals.h"
#include "platform/Input.h"
#include "platform/PrefStore.h"
#include "progress/ProgressKeys.h"

Handle<UiManager> UiManager::instance;
namespace {
// The handle is static and not tied to one scene, so a reset that empties it is registered here.
const GlobalReset reset_instance([] { UiManager::instance.reset(); });
constexpr float kRatePromptDelay = 0.5f;
}  // namespace

void UiManager::declare_operations(OperationsOf<UiManager>& ops) {
    ops.operation("ClickSound", &UiManager::ClickSound)
        .operation("StarLevels", &UiManager::StarLevels)
        .operation("VolumeONOFF", &UiManager::VolumeONOFF)
        .operation("RateUSAlert", &UiManager::RateUSAlert);
}

VehicleSettings& UiManager::vehicleSettings() {
    // Looked up on the first call and kept as a pointer for later ones.
    if (!vehicle_settings_) vehicle_settings_ = &VehicleSettings::instance();
    return *vehicle_settings_;
}

void UiManager::on_create() {
    instance = handle<UiManager>();
    // hub_ is a member that refers back to this manager, so the published hub is valid only as
    // long as the manager lives.
    AdHubs::publish_menu(*this, hub_);
}

void UiManager::on_begin() {
    StarLevels();
    // The top banner is requested in the same delayed call, so it waits half a second too.
    invoke_later("RateUSAlert", kRatePromptDelay);
    VolumeONOFF();
}

void UiManager::on_update() {
    if (!Input::key(Key::Escape)) return;
    // A missing object or canvas gives null, and the key is then ignored, just as while the canvas
    // is enabled.
    Canvas* gate = exitGame ? exitGame->get_component<Canvas>() : nullptr;
    if (gate && !gate->enabled) Menu::open(exitPanel.get());
}

void UiManager::ClickSound() {
    if (BGSound* s = BGSound::instance.get()) s->BTEffect();
}

void UiManager::StarLevels() {
    if (!selectLevelPanel) return;
    const auto& list = selectLevelPanel->levelScript;
    // "Map_Unlock" is one past the last level once it has been won: the list then shows every
    // level unlocked and keeps the marker on the last one.
    const int unlocked =
        std::min<int>(PrefStore::get_int(ProgressKeys::Map_Unlock), static_cast<int>(list.size()));
    // Levels count from 1 and the list from 0, hence n - 1. With 10 entries, a stored 11 gives 10
    // passes and a stored 4 gives 4. Levels beyond that are not touched and keep the look they
    // had.
    for (int n = 1; n <= unlocked; ++n) {
        LevelScript* level = list[n - 1].get();
        if (!level) continue;
        level->UpdateStar(PrefStore::get_int(ProgressKeys::StarKey(n)));
        if (level->lockImg) level->lockImg->enabled = false;
        if (level->unlockImg) level->unlockImg->enabled = true;
    }
    // With an empty list or nothing unlocked there is no last level, and the index would be -1.
    if (unlocked >= 1)
        if (LevelScript* last = list[unlocked - 1].get(); last && last->currentLevel)
            last->currentLevel->set_active(true);
}

void UiManager::VolumeONOFF() {
    if (BGSound* s = BGSound::instance.get()) {
        s->bgPlay();
        s->playAreaStop();
    }
}

void UiManager::RateUSAlert() {
    // The same condition as in RateUsPanel::RateUSAlert, and both use up the same stored request.
    if (PrefStore::get_int(ProgressKeys::RateClick) == 1 &&
        PrefStore::get_int(ProgressKeys::RateYes) == 0) {
        Menu::open(rateUsPanel.get());
        PrefStore::set_int(ProgressKeys::RateClick, 0);
    }
    // Stands outside the condition, so the banner is requested whether or not the prompt opened.
    Menu::show_top_banner();
}

// --- the ad manager's view of the menu scene ---

Behaviour* UiManager::AdHub::tryAgainPanel() { return ui_.tryAgainPanel.get(); }
// Without a garage panel the flag reads as false, and setting it has no effect.
bool UiManager::AdHub::chooseCarNeed() { return ui_.chooseCarPanel && ui_.chooseCarPanel->need; }
void UiManager::AdHub::setChooseCarNeed(bool need) {
    if (ui_.chooseCarPanel) ui_.chooseCarPanel->need = need;
}
Behaviour* UiManager::AdHub::needMoreCashPanel() { return ui_.needMoreCashPanel.get(); }
Behaviour* UiManager::AdHub::watchVideoPanel() { return ui_.watchVideoPanel.get(); }
// Null when the panel or its label is absent, so the caller has to check; the other accessors that
// return pointers work the same way.
Text* UiManager::AdHub::chooseCarCash() {
    return ui_.chooseCarPanel ? ui_.chooseCarPanel->Cash.get() : nullptr;
}
Behaviour* UiManager::AdHub::congratsPanel() { return ui_.congratsPanel.get(); }
Text* UiManager::AdHub::congratsEarnText() {
    return ui_.congratsPanel ? ui_.congratsPanel->EarnText.get() : nullptr;
}
void UiManager::AdHub::NeedCoinsUpdate() {
    if (ui_.needMoreCashPanel) ui_.needMoreCashPanel->NeedCoinsUpdate();
}
RawImage* UiManager::AdHub::posterImage() {
    return ui_.splashPanel ? ui_.splashPanel->posterImage.get() : nullptr;
}
Animation* UiManager::AdHub::posterAnimation() {
    return ui_.splashPanel ? ui_.splashPanel->bg.get() : nullptr;
}
