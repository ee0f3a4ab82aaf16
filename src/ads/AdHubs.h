#pragma once
// What the ad manager reaches in the menu scene and in the play scene. The scene's manager
// (UiManager in the menus, Game_Manager in the play scene) implements the hub for its scene and
// publishes it at creation; the hub then reads absent as soon as that manager is destroyed
// (with its scene), so a reward that arrives after a scene change finds nothing and pays nothing.
//
// Every member answers null (or does nothing) when the scene lacks that object; the ad manager
// then skips that one step. The defaults below are exactly that, so a hub overrides only what
// its scene has.
#include "platform/Animation.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

// The menu scene's objects the rewarded-video routing and the promotion poster use.
class MenuAdHub {
  public:
    virtual ~MenuAdHub() = default;
    virtual Behaviour* tryAgainPanel() { return nullptr; }
    // The garage panel's `need` flag: set while it asked the player for more coins.
    virtual bool chooseCarNeed() { return false; }
    virtual void setChooseCarNeed(bool) {}
    virtual Behaviour* needMoreCashPanel() { return nullptr; }
    virtual Behaviour* watchVideoPanel() { return nullptr; }
    virtual Text* chooseCarCash() { return nullptr; }  // the garage's coin label
    virtual Behaviour* congratsPanel() { return nullptr; }
    virtual Text* congratsEarnText() { return nullptr; }
    virtual void NeedCoinsUpdate() {}  // needMoreCashPanel.NeedCoinsUpdate()
    // The splash panel's poster: its image and the animation that plays "Open" on it.
    virtual RawImage* posterImage() { return nullptr; }
    virtual Animation* posterAnimation() { return nullptr; }
};

// The play scene's objects the rewarded-video routing uses.
class PlayAdHub {
  public:
    virtual ~PlayAdHub() = default;
    virtual Behaviour* tryAgain_Panel() { return nullptr; }
    // The level-complete panel's `reward`, its `EarnCash` label and its `doubleRewardButton`.
    virtual int* levelCompleteReward() { return nullptr; }
    virtual Text* levelCompleteEarnCash() { return nullptr; }
    virtual Button* doubleRewardButton() { return nullptr; }
    virtual void RefuelGame() {}         // fuelOver_Panel.RefuelGame()
    virtual void TimeUpResumeGame() {}   // timeUp_Panel.ResumeGame()
    virtual void CrashedResumeGame() {}  // crashed_Panel.ResumeGame()
};

namespace AdHubs {
// `owner` is the behaviour that carries the hub (the scene's manager): the hub lives as long
// as it does. Publishing again replaces the earlier hub.
void publish_menu(Behaviour& owner, MenuAdHub& hub);
void publish_play(Behaviour& owner, PlayAdHub& hub);
// The live hub, or null when none is published or its owner is gone.
MenuAdHub* menu();
PlayAdHub* play();
// The owner of the live menu hub (to tell one visit of the menus from the next).
Behaviour* menu_owner();
}  // namespace AdHubs
