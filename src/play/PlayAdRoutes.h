#pragma once
// The play scene's side of the ad manager's reward routes: a behaviour on the manager's object
// that publishes the play hub at creation and hands each payout to the panel it is for (the
// win panel's doubled reward, the refuel, the 30 s back, the resume after a crash) and the
// "no video yet" notice. It lives as long as its object, so a payout after the scene is gone
// finds no hub and pays nothing.
#include "ads/AdHubs.h"
#include "platform/Behaviour.h"

class PlayAdRoutes : public Behaviour, public PlayAdHub {
    DECLARE_OPERATIONS(PlayAdRoutes)

  public:
    void on_create() override;

    Behaviour* tryAgain_Panel() override;
    int* levelCompleteReward() override;
    Text* levelCompleteEarnCash() override;
    Button* doubleRewardButton() override;
    void RefuelGame() override;
    void TimeUpResumeGame() override;
    void CrashedResumeGame() override;
};
