#pragma once
// Where the simulated SDK shows its ads: the window draws a full-screen overlay and a banner
// strip; headless, a full-screen ad closes by itself as soon as it may.
#include <functional>

#include "platform/AdMediator.h"

namespace engine {

class AdPresenter {
  public:
    enum class Kind { Interstitial, RewardedVideo };
    virtual ~AdPresenter() = default;
    // Shows a full-screen ad that the viewer can close after `closable_after` seconds of real
    // time; `on_close` runs once, on the main thread, when it is closed.
    virtual void show_full_screen(Kind kind, float closable_after,
                                  std::function<void()> on_close) = 0;
    virtual void set_banner(bool visible, BannerPosition position) = 0;
    // Called once per frame with the real frame time.
    virtual void update(float /*real_dt*/) {}
};

// Closes every full-screen ad the moment it becomes closable; remembers the banner state.
class HeadlessAdPresenter : public AdPresenter {
  public:
    void show_full_screen(Kind kind, float closable_after, std::function<void()> on_close) override;
    void set_banner(bool visible, BannerPosition position) override {
        banner_visible = visible;
        banner_position = position;
    }
    void update(float real_dt) override;
    bool showing() const { return static_cast<bool>(on_close_); }

    bool banner_visible = false;
    BannerPosition banner_position = BannerPosition::Bottom;

  private:
    float left_ = 0;
    std::function<void()> on_close_;
};

}  // namespace engine
