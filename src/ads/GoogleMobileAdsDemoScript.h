#pragma once
// The game's one ad and promotion manager. The first one created stays for the whole run and
// survives every scene load; a copy met in a later scene removes itself. It sets up the ad SDK
// once, shows banners, interstitials and rewarded videos, freezes the game while a full-screen
// ad is up, routes each rewarded video's payout to the screen that asked for it (through the
// scene hubs of ads/AdHubs.h), opens the store pages and fetches the promotion poster.
#include <memory>
#include <string>
#include <vector>

#include "ads/PromotionRecord.h"
#include "platform/AdMediator.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Ui.h"

class GoogleMobileAdsDemoScript : public Behaviour {
    DECLARE_OPERATIONS(GoogleMobileAdsDemoScript)
  public:
    static constexpr const char* kTag = "vorn-script: ";

    // The live manager; null before the first one is created.
    static GoogleMobileAdsDemoScript* Instance() { return instance_.get(); }

    // Reward routes, set by every caller just before Show_R.
    static inline bool EarnCash = true;
    static inline bool ResumeTime = false;
    // True while the play scene runs (written by the play scene; read by nobody here).
    static inline bool PlayAreaScreen = false;
    // The ad SDK's application key and this game's store page (settings).
    static std::string appKey();
    static std::string applink();

    GoogleMobileAdsDemoScript();
    ~GoogleMobileAdsDemoScript() override;

    void on_create() override;
    void on_begin() override;  // the SDK set-up
    void on_destroy() override;

    void ShowBanner();
    void ShowBanner_Top();
    void HideBanner(bool isDestroy);
    void HideBanner_Top(bool isDestroy);
    void Show_I();
    void Show_R();
    void LogEvent(const std::string& eventname, const std::string& eventAction,
                  const std::string& eventLabel, long long value);
    void LogScreen(const std::string& eventname);
    // Open this game's store page and the developer's page; with no address in the settings,
    // the scene's notice says the page is not available.
    void RateUs();
    void MoreGames();

    // --- the SDK's events ---
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const AdError& error);
    void BannerAdClickedEvent();
    void BannerAdScreenPresentedEvent();
    void BannerAdScreenDismissedEvent();
    void BannerAdLeftApplicationEvent();
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(const AdError& error);
    void InterstitialAdShowSucceededEvent();
    void InterstitialAdShowFailedEvent(const AdError& error);
    void InterstitialAdClickedEvent();
    void InterstitialAdOpenedEvent();
    void InterstitialAdClosedEvent();
    void InterstitialAdRewardedEvent();
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent(const AdReward& reward);
    void RewardedVideoAdShowFailedEvent(const AdError& error);
    void RewardedVideoAdClickedEvent(const AdReward& reward);

    // --- the promotion data ---
    Sequence GetAllData();
    Sequence getTexture();
    std::string applinkURL;
    std::string marketingAppName;
    std::shared_ptr<Texture> marketingTexture;

    // For tests and diagnostics.
    const std::string& base_url() const { return base_urlget; }
    const std::string& main_string() const { return MainString; }
    const std::string& texture_url() const { return texturelinkURL; }
    bool is_freezing_game() const { return freezing_; }
    bool is_reward_owed() const { return rewardOwed_; }

  private:
    static Handle<GoogleMobileAdsDemoScript> instance_;
    void SubscribeEvents(AdMediator& sdk);
    void OpenPage(const std::string& url);
    void FreezeGame();
    void UnfreezeGame();
    void PayReward();
    void PayMenuCoins(class MenuAdHub& menu);
    void PayDoubleReward(class PlayAdHub& play);

    const std::string base_urlget;
    std::string MainString;
    std::vector<std::string> splitedString;
    std::string texturelinkURL;

    std::vector<AdSubscription> subscriptions_;
    bool freezing_ = false;    // this manager froze the game for a full-screen ad
    bool rewardOwed_ = false;  // a rewarded video this manager showed has not paid yet
};
