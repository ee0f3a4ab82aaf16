/*
 * Looks each panel up through Game_Manager::instance at the moment of the call and stores no panel
 * pointer of its own. The getters return null when the manager or the panel is missing, and the
 * payout calls then do nothing, so callers must check what they get.
 */
#include "play/PlayAdRoutes.h"

#include "play/Crashed_Panel.h"
#include "play/FuelOver_Panel.h"
#include "play/Game_Manager.h"
#include "play/LevelComplete_Panel.h"
#include "play/NoticePanels.h"
#include "play/TimeUp_Panel.h"

namespace {
Game_Manager* manager() { return Game_Manager::instance.get(); }
LevelComplete_Panel* win_panel() {
    Game_Manager* gm = manager();
    return gm ? gm->levelComplete_panel.get() : nullptr;
}
}  // namespace

void PlayAdRoutes::declare_operations(OperationsOf<PlayAdRoutes>&) {}

void PlayAdRoutes::on_create() { AdHubs::publish_play(*this, *this); }

Behaviour* PlayAdRoutes::tryAgain_Panel() {
    Game_Manager* gm = manager();
    return gm ? gm->tryAgain_Panel.get() : nullptr;
}

// The address points into the win panel itself: a write through it changes the amount that panel
// holds, and the pointer must not be kept beyond the panel's life.
int* PlayAdRoutes::levelCompleteReward() {
    LevelComplete_Panel* win = win_panel();
    return win ? &win->reward : nullptr;
}

Text* PlayAdRoutes::levelCompleteEarnCash() {
    LevelComplete_Panel* win = win_panel();
    return win ? win->EarnCash.get() : nullptr;
}

Button* PlayAdRoutes::doubleRewardButton() {
    LevelComplete_Panel* win = win_panel();
    return win ? win->doubleRewardButton.get() : nullptr;
}

void PlayAdRoutes::RefuelGame() {
    if (Game_Manager* gm = manager(); gm && gm->fuelOver_Panel) gm->fuelOver_Panel->RefuelGame();
}

void PlayAdRoutes::TimeUpResumeGame() {
    if (Game_Manager* gm = manager(); gm && gm->timeUp_Panel) gm->timeUp_Panel->ResumeGame();
}

void PlayAdRoutes::CrashedResumeGame() {
    if (Game_Manager* gm = manager(); gm && gm->crashed_Panel) gm->crashed_Panel->ResumeGame();
}
