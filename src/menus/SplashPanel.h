#pragma once
// The first screen: to the garage, settings, free coins, a video for coins, rate-us, the
// developer's other games and the exit question; it carries the promotion poster overlay.
#include "common/Singleton.h"
#include "platform/Animation.h"
#include "platform/Ui.h"

class SplashPanel : public Singleton<SplashPanel> {
    DECLARE_OPERATIONS(SplashPanel)
  public:
    static constexpr const char* kTypeName = "SplashPanel";
    Ref<Animation> bg;          // the poster overlay: "Open" shows it, "Close" takes it away
    Ref<RawImage> posterImage;  // the promoted app's poster

    void PlayClick();
    void SettingClick();
    void RateAlertClick();
    void MoreGames();
    void FreeCashClick();
    void WatchVideoToCash();
    void OnExitClick();
    void ClosePoster();
    void PosterClick();

    // The promotion poster is on the screen: opened, not closed since, on the open splash.
    bool PosterShown() const;
};
