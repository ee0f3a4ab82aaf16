/*
 * Turns commands and the identifier request into lines of text in calls, the name first and any
 * arguments after it, separated by spaces. The two readiness queries leave no entry. No command
 * emits an event by itself; play_rewarded_video does so when the test calls it.
 */
#include "engine/adsim/ScriptedMediator.h"

#include <algorithm>

namespace engine {

// Compares whole entries, arguments included: after one load_banner of BANNER at the top,
// "load_banner BANNER top" counts 1 and "load_banner" counts 0.
size_t ScriptedMediator::count(const std::string& call) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

void ScriptedMediator::set_client_side_callbacks(bool on) {
    calls.push_back(std::string("client_side_callbacks ") + (on ? "true" : "false"));
}
std::string ScriptedMediator::advertiser_id() {
    calls.push_back("advertiser_id");
    return id;
}
void ScriptedMediator::validate_integration() { calls.push_back("validate_integration"); }
void ScriptedMediator::set_user_id(const std::string& user) {
    calls.push_back("set_user_id " + user);
}
void ScriptedMediator::initialise(const std::string& app_key) {
    calls.push_back("initialise " + app_key);
}
void ScriptedMediator::load_interstitial() { calls.push_back("load_interstitial"); }
void ScriptedMediator::show_interstitial() { calls.push_back("show_interstitial"); }
void ScriptedMediator::load_banner(const std::string& size, BannerPosition position) {
    calls.push_back("load_banner " + size + (position == BannerPosition::Top ? " top" : " bottom"));
}
void ScriptedMediator::display_banner() { calls.push_back("display_banner"); }
void ScriptedMediator::hide_banner() { calls.push_back("hide_banner"); }
void ScriptedMediator::destroy_banner() { calls.push_back("destroy_banner"); }
void ScriptedMediator::show_rewarded_video() { calls.push_back("show_rewarded_video"); }

// Adds nothing to calls and leaves rewarded_available as it was, so a test that needs the
// availability to change sets it itself.
void ScriptedMediator::play_rewarded_video(const AdReward& reward) {
    events().rewarded_opened.emit();
    events().rewarded_started.emit();
    events().rewarded_ended.emit();
    events().rewarded_rewarded.emit(reward);
    events().rewarded_closed.emit();
}

}  // namespace engine
