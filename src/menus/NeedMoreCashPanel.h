#pragma once
// The notice that the coins do not cover the bus shown, with the amounts and a video offer.
#include "common/Singleton.h"

class NeedMoreCashPanel : public Singleton<NeedMoreCashPanel> {
    DECLARE_OPERATIONS(NeedMoreCashPanel)
  public:
    static constexpr const char* kTypeName = "NeedMoreCashPanel";
    void WatchVideoNeedCoins();
    void CloseNeedClick();
    // Refreshes the garage's HaveCash label (after a menu reward).
    void NeedCoinsUpdate();
};
