#pragma once
// An ad SDK for tests: records every call, answers readiness as the test sets it, and sends
// only the events the test emits (through events()), at once.
#include <string>
#include <vector>

#include "platform/AdMediator.h"

namespace engine {

class ScriptedMediator : public AdMediator {
  public:
    bool interstitial_ready = false;
    bool rewarded_available = false;
    std::string id = "00000000-0000-4000-8000-000000000000";
    // Every call in order, e.g. "initialise 1a2b3c4d", "load_banner BANNER top".
    std::vector<std::string> calls;
    size_t count(const std::string& call) const;

    void set_client_side_callbacks(bool on) override;
    std::string advertiser_id() override;
    void validate_integration() override;
    void set_user_id(const std::string& user) override;
    void initialise(const std::string& app_key) override;
    void load_interstitial() override;
    bool is_interstitial_ready() override { return interstitial_ready; }
    void show_interstitial() override;
    void load_banner(const std::string& size, BannerPosition position) override;
    void display_banner() override;
    void hide_banner() override;
    void destroy_banner() override;
    bool is_rewarded_video_available() override { return rewarded_available; }
    void show_rewarded_video() override;

    // A whole rewarded video as an SDK reports it: opened, started, ended, rewarded, closed.
    void play_rewarded_video(const AdReward& reward = {"Reward", 1});
};

}  // namespace engine
