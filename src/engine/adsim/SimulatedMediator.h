#pragma once
// The ad mediation SDK simulated on the desktop. Interstitials, banners and rewarded videos load
// with the fill and timing of the settings; the events go out in the order an SDK sends them
// (a rewarded video: availability false, opened, started, ended, then rewarded and closed in
// the configured order) and are delivered on the main thread, at the start of the frame after
// the one that caused them. All timing is in real time, so it runs while the game is frozen.
#include <deque>
#include <functional>
#include <random>
#include <string>

#include "engine/adsim/AdPresenter.h"
#include "engine/runtime/World.h"
#include "platform/AdMediator.h"
#include "platform/Settings.h"

namespace engine {

class SimulatedMediator : public AdMediator, public WorldSystem {
  public:
    // Error codes of the simulated SDK.
    static constexpr int kNoFill = 509;
    static constexpr int kNotReady = 520;

    SimulatedMediator(AdSimulationSettings settings, std::string advertiser_id,
                      AdPresenter& presenter);

    void set_client_side_callbacks(bool on) override { client_side_callbacks_ = on; }
    std::string advertiser_id() override { return advertiser_id_; }
    void validate_integration() override { integration_validated_ = true; }
    void set_user_id(const std::string& id) override { user_id_ = id; }
    void initialise(const std::string& app_key) override;

    void load_interstitial() override;
    bool is_interstitial_ready() override { return interstitial_ == Interstitial::Ready; }
    void show_interstitial() override;

    void load_banner(const std::string& size, BannerPosition position) override;
    void display_banner() override;
    void hide_banner() override;
    void destroy_banner() override;

    bool is_rewarded_video_available() override { return rewarded_ == Rewarded::Available; }
    void show_rewarded_video() override;

    // Advances the timers by the frame's real time, then delivers the events queued so far.
    void poll_input() override;
    void advance(float real_dt);
    void deliver();

    bool initialised() const { return initialised_; }
    const std::string& app_key() const { return app_key_; }
    const std::string& user_id() const { return user_id_; }
    bool showing_full_screen() const {
        return interstitial_ == Interstitial::Showing || rewarded_ == Rewarded::Showing;
    }

  private:
    enum class Interstitial { None, Loading, Ready, Showing };
    enum class Rewarded { Waiting, Available, Showing };
    enum class Banner { None, Loading, Loaded };

    void post(std::function<void()> event) { queue_.push_back(std::move(event)); }
    bool roll(double fill);
    void update_banner_strip();
    void close_rewarded();

    AdSimulationSettings settings_;
    std::string advertiser_id_;
    AdPresenter& presenter_;
    std::mt19937 rng_{20240611u};  // fixed seed: partial fill is repeatable from run to run
    std::deque<std::function<void()>> queue_;

    bool client_side_callbacks_ = false;
    bool integration_validated_ = false;
    bool initialised_ = false;
    std::string app_key_, user_id_;

    Interstitial interstitial_ = Interstitial::None;
    double interstitial_timer_ = 0;

    Rewarded rewarded_ = Rewarded::Waiting;
    double rewarded_timer_ = 0;  // while waiting (only after initialisation)
    double video_elapsed_ = 0;   // while showing
    bool video_ended_ = false;

    Banner banner_ = Banner::None;
    double banner_timer_ = 0;
    BannerPosition banner_position_ = BannerPosition::Bottom;
    bool banner_wanted_ = false;
};

}  // namespace engine
