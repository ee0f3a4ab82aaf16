/*
 * Gives the game one place to get its ad agent from, with a do-nothing agent standing in when none
 * is installed. Callers go through Ads::mediator() and need no null check.
 */
#include "platform/AdMediator.h"

// Nothing ties this sum to the members of AdEvents, so a new event needs a new term here. A
// handler subscribed to two events counts twice.
size_t AdEvents::subscriber_count() const {
    return banner_loaded.subscriber_count() + banner_load_failed.subscriber_count() +
           banner_clicked.subscriber_count() + banner_screen_presented.subscriber_count() +
           banner_screen_dismissed.subscriber_count() + banner_left_application.subscriber_count() +
           interstitial_ready.subscriber_count() + interstitial_load_failed.subscriber_count() +
           interstitial_show_succeeded.subscriber_count() +
           interstitial_show_failed.subscriber_count() + interstitial_clicked.subscriber_count() +
           interstitial_opened.subscriber_count() + interstitial_closed.subscriber_count() +
           interstitial_rewarded.subscriber_count() + rewarded_opened.subscriber_count() +
           rewarded_closed.subscriber_count() + rewarded_availability_changed.subscriber_count() +
           rewarded_started.subscriber_count() + rewarded_ended.subscriber_count() +
           rewarded_rewarded.subscriber_count() + rewarded_show_failed.subscriber_count() +
           rewarded_clicked.subscriber_count();
}

namespace {
// No SDK: nothing loads, nothing is ever ready, no event is sent.
class InertMediator : public AdMediator {
  public:
    void set_client_side_callbacks(bool) override {}
    std::string advertiser_id() override { return ""; }
    void validate_integration() override {}
    void set_user_id(const std::string&) override {}
    void initialise(const std::string&) override {}
    void load_interstitial() override {}
    // False even after load_interstitial, so callers that ask first take their path without an ad.
    bool is_interstitial_ready() override { return false; }
    void show_interstitial() override {}
    void load_banner(const std::string&, BannerPosition) override {}
    void display_banner() override {}
    void hide_banner() override {}
    void destroy_banner() override {}
    bool is_rewarded_video_available() override { return false; }
    void show_rewarded_video() override {}
};
// Not owned: replacing or clearing it deletes nothing.
AdMediator* g_mediator = nullptr;
}  // namespace

namespace Ads {
AdMediator& mediator() {
    // Created on the first call and kept until the program ends. It has its own events, so
    // handlers subscribed to it do not move to an agent installed later.
    static InertMediator inert;
    // Decided on each call; a reference kept from before set_mediator still means the earlier
    // agent.
    return g_mediator ? *g_mediator : inert;
}
void set_mediator(AdMediator* m) { g_mediator = m; }
}  // namespace Ads
