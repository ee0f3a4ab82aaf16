#pragma once
// The garage's video-for-coins offer, and the notice of coins earned that the ad manager fills.
#include "common/Singleton.h"
#include "platform/Ui.h"

class WatchVideoPanel : public Singleton<WatchVideoPanel> {
    DECLARE_OPERATIONS(WatchVideoPanel)
  public:
    static constexpr const char* kTypeName = "WatchVideoPanel";
    void WatchVideoToCash();
    void CloseWatchVideo();
};

class CongratsPanel : public Singleton<CongratsPanel> {
    DECLARE_OPERATIONS(CongratsPanel)
  public:
    static constexpr const char* kTypeName = "CongratsPanel";
    Ref<Text> EarnText;  // the amount earned
    void CloseCongratsClick();
};
