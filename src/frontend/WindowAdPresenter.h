#pragma once
// Shows the simulated SDK's ads in the window: full-screen ads as the ad overlay (its close
// button does nothing until the ad may be closed), banners as a strip at the top or bottom.
#include "engine/adsim/AdPresenter.h"
#include "platform/Math.h"

namespace frontend {

class WindowAdPresenter : public engine::AdPresenter {
  public:
    ~WindowAdPresenter() override;
    void show_full_screen(Kind kind, float closable_after, std::function<void()> on_close) override;
    void set_banner(bool visible, BannerPosition position) override;

    // The banner strip as the painter draws it (screen pixels, y down); none while hidden.
    static bool banner_visible();
    static Rect banner_rect(int screen_w, int screen_h);
};

}  // namespace frontend
