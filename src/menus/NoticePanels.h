#pragma once
// The menu's small panels: the rate-us prompt, the exit question and the no-internet and
// try-again notices.
#include "common/Singleton.h"

class RateUsPanel : public Singleton<RateUsPanel> {
    DECLARE_OPERATIONS(RateUsPanel)
  public:
    static constexpr const char* kTypeName = "RateUsPanel";
    void RateClick();
    void CloseRateClick();
    void MoreGames();
    // The automatic prompt without the banner request (not called by the game).
    void RateUSAlert();
};

class ExitPanel : public Singleton<ExitPanel> {
    DECLARE_OPERATIONS(ExitPanel)
  public:
    static constexpr const char* kTypeName = "ExitPanel";
    void Exit_YesClick();
    void Exit_NoClick();
};

class NoInternetPanel : public Singleton<NoInternetPanel> {
    DECLARE_OPERATIONS(NoInternetPanel)
  public:
    static constexpr const char* kTypeName = "NoInternetPanel";
    void CloseNoInternetClick();
};

class TryAgainPanel : public Singleton<TryAgainPanel> {
    DECLARE_OPERATIONS(TryAgainPanel)
  public:
    static constexpr const char* kTypeName = "TryAgainPanel";
    void CloseTryAgain();
};
