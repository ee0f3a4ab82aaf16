#pragma once
// What the game treats as settings rather than stored progress: the ad SDK's application key,
// store and social page addresses, the promotion sheet's address, the network reachability
// override and the simulated ad SDK's fill and timing. Every field has a built-in default; a
// settings file (settings.json) overrides the fields it names.
//
// The defaults never make the game contact a real host: every address is empty, and an empty
// address is never fetched or opened.
#include <string>

// Fill rates are chances from 0 (never) to 1 (always); times are seconds of real time.
struct AdSimulationSettings {
    double interstitial_fill = 1.0;
    double rewarded_fill = 1.0;
    double banner_fill = 1.0;
    double interstitial_ready_after = 2.0;  // after it is requested
    double rewarded_available_after = 3.0;  // after initialisation, and again after each close
    double banner_loaded_after = 1.0;
    double interstitial_close_after = 5.0;  // the close button appears after this
    double rewarded_video_length = 5.0;     // skip-free
    bool reward_before_close = true;        // order of the rewarded and closed events
    int reward_amount = 1;
    std::string reward_name = "Reward";
    bool operator==(const AdSimulationSettings&) const = default;
};

enum class ReachabilityMode { Auto, Reachable, Unreachable };

struct GameSettings {
    std::string ad_app_key = "00000000";  // 8 lowercase hexadecimal characters
    std::string store_page;               // this game's store page
    std::string developer_page;           // the developer's page in the app store
    std::string promotion_sheet;          // the promotion sheet's export address
    std::string facebook_page;
    std::string instagram_page;
    std::string youtube_page;
    std::string google_page;
    std::string twitter_page;
    std::string facebook_app_link;
    // Auto: the host's own network state, or, when `reachability_probe` ("host:port") is set, a
    // short connection attempt to it.
    ReachabilityMode reachability = ReachabilityMode::Auto;
    std::string reachability_probe;
    AdSimulationSettings ad_simulation;
    bool operator==(const GameSettings&) const = default;
};

namespace Settings {
// The settings in force (the built-in defaults until others are installed).
const GameSettings& get();
void set(const GameSettings& s);
// Back to the built-in defaults (tests).
void reset();
// True for 8 lowercase hexadecimal characters.
bool is_app_key(const std::string& key);
}  // namespace Settings
