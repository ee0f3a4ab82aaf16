/*
 * Handles the buttons of the rate question. The two alert answers close the panel and then go
 * through ContinueWin, which starts the manager's "WinEffects" sequence; RateClick, LaterButton
 * and MoreGamesClick leave the win sequence alone.
 */
#include "play/RateUs_Panel.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/MyExtension.h"
#include "platform/PrefStore.h"
#include "play/Game_Manager.h"
#include "play/InPlayPanels.h"
#include "progress/ProgressKeys.h"

namespace {
void open_store_page() {
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->RateUs();
}
}  // namespace

void RateUs_Panel::declare_operations(OperationsOf<RateUs_Panel>& ops) {
    ops.operation("RateAlertClick", &RateUs_Panel::RateAlertClick)
        .operation("RateAlertNoClick", &RateUs_Panel::RateAlertNoClick)
        .operation("RateClick", &RateUs_Panel::RateClick)
        .operation("LaterButton", &RateUs_Panel::LaterButton)
        .operation("MoreGamesClick", &RateUs_Panel::MoreGamesClick)
        .operation("ClickSound", &RateUs_Panel::ClickSound);
}

void RateUs_Panel::ClickSound() { InPlay::ClickSound(); }

// The win waits for the rate answer: either answer starts the win sequence.
void RateUs_Panel::ContinueWin() {
    if (answered_) return;
    // Set before the manager is looked up, so the answer counts as given even when there is no
    // manager. It is cleared when the panel is next enabled.
    answered_ = true;
    if (Game_Manager* gm = Game_Manager::instance.get()) gm->start_sequence("WinEffects");
}

void RateUs_Panel::RateAlertClick() {
    ClickSound();
    // Records the press, not a finished rating: the flag is stored even when there is no ad
    // manager to open the store page.
    PrefStore::set_int(ProgressKeys::RateYes, 1);
    MyExtension::Close(this);
    open_store_page();
    ContinueWin();
}

void RateUs_Panel::RateAlertNoClick() {
    ClickSound();
    MyExtension::Close(this);
    ContinueWin();
}

void RateUs_Panel::RateClick() {
    ClickSound();
    open_store_page();
    PrefStore::set_int(ProgressKeys::RateYes, 1);
    MyExtension::Close(this);
}

void RateUs_Panel::LaterButton() {
    ClickSound();
    MyExtension::Close(this);
}

void RateUs_Panel::MoreGamesClick() {
    ClickSound();
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->MoreGames();
}
