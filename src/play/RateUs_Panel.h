#pragma once
// The rate question of every second win; its two answers RateAlertClick and RateAlertNoClick
// go on with the win sequence.
#include "platform/Behaviour.h"

class RateUs_Panel : public Behaviour {
    DECLARE_OPERATIONS(RateUs_Panel)

  public:
    void RateAlertClick();
    void RateAlertNoClick();
    void RateClick();
    void LaterButton();
    void MoreGamesClick();
    void ClickSound();

    void on_enable() override { answered_ = false; }

  private:
    // An answer continues the win once per opening: a second press while the panel closes
    // would start the win sequence again and pay the reward twice.
    bool answered_ = false;
    void ContinueWin();
};
