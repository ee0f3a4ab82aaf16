/*
 * Runs the game's ads from one object kept across scene loads: it sets up the ad SDK, turns the
 * SDK's events into log lines, a freeze of the game and a payout, and opens the game's web pages.
 * The first instance registers itself in instance_ on creation, and only that one subscribes and
 * initialises. Show_R marks a reward as owed, the reward event uses that mark up, and PayReward
 * sends the payout to whichever scene's hub AdHubs finds live. A freeze acts on the global time
 * scale and audio pause, and freezing_ records that one is in force.
 */
#include "ads/GoogleMobileAdsDemoScript.h"

#include "ads/AdHubs.h"
#include "ads/PageNotice.h"
#include "common/MyExtension.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Format.h"
#include "platform/HostOs.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Settings.h"
#include "platform/Time.h"
#include "progress/ProgressKeys.h"

Handle<GoogleMobileAdsDemoScript> GoogleMobileAdsDemoScript::instance_;

namespace {
constexpr int kGraphicsPreset = 5;
// Used for both the payout and the congratulations text, so the two cannot disagree.
constexpr int kMenuVideoCoins = 100;

void log_line(const std::string& text) { Log::info(GoogleMobileAdsDemoScript::kTag + text); }
std::string error_text(const char* event, const char* code_sep, const AdError& e) {
    return std::string("I got ") + event + code_sep + std::to_string(e.code) +
           ", description : " + e.description;
}
}  // namespace

std::string GoogleMobileAdsDemoScript::appKey() { return Settings::get().ad_app_key; }
std::string GoogleMobileAdsDemoScript::applink() { return Settings::get().store_page; }

GoogleMobileAdsDemoScript::GoogleMobileAdsDemoScript()
    : base_urlget(Settings::get().promotion_sheet) {}

GoogleMobileAdsDemoScript::~GoogleMobileAdsDemoScript() = default;

// Registers the sequences under the names by which they are started; on_begin starts "GetAllData"
// by this string, so the two must match.
void GoogleMobileAdsDemoScript::declare_operations(OperationsOf<GoogleMobileAdsDemoScript>& ops) {
    ops.sequence("GetAllData", &GoogleMobileAdsDemoScript::GetAllData)
        .sequence("getTexture", &GoogleMobileAdsDemoScript::getTexture);
}

// The first instance to get here claims instance_. A later one returns before the steps below, so
// the graphics level and the first-time setup are not applied again by a copy.
void GoogleMobileAdsDemoScript::on_create() {
    if (GoogleMobileAdsDemoScript* first = instance_.get(); first && first != this) {
        // A later copy: the first manager stays in charge.
        SceneObject::destroy(&object());
        return;
    }
    instance_ = handle<GoogleMobileAdsDemoScript>();
    SceneObject::keep_across_loads(&object());
    QualitySettings::set_level(kGraphicsPreset);
    Progress::RunFirstTimeSetup();
}

void GoogleMobileAdsDemoScript::on_begin() {
    // Only the manager in charge sets the SDK up; a copy that removed itself does nothing.
    if (instance_.get() != this) return;
    AdMediator& sdk = Ads::mediator();
    sdk.set_client_side_callbacks(true);
    const std::string id = sdk.advertiser_id();
    log_line("AdMediator.Agent.getAdvertiserId : " + id);
    log_line("AdMediator.Agent.validateIntegration");
    sdk.validate_integration();
    sdk.set_user_id(id);
    log_line("vorn version" + Application::engine_version());
    // Subscribing comes before initialise and the first load, so that events raised by either of
    // them already find their handlers.
    SubscribeEvents(sdk);
    sdk.initialise(appKey());
    sdk.load_interstitial();
    start_sequence("GetAllData");
}

// A copy that on_create turned away also ends here: it holds no subscriptions and no freeze, and
// instance_ still points to the first manager, so it leaves the shared state alone.
void GoogleMobileAdsDemoScript::on_destroy() {
    // Nothing of the SDK may call into a manager that is gone, and a freeze it made is lifted.
    subscriptions_.clear();
    if (freezing_) UnfreezeGame();
    if (instance_.get() == this || !instance_) instance_.reset();
}

// Every handler captures this, so the subscriptions must not outlive the object. They are kept in
// subscriptions_, which on_destroy clears.
void GoogleMobileAdsDemoScript::SubscribeEvents(AdMediator& sdk) {
    subscriptions_.clear();  // one subscription per event, however often this runs
    AdEvents& e = sdk.events();
    auto& s = subscriptions_;
    s.push_back(e.banner_loaded.subscribe([this] { BannerAdLoadedEvent(); }));
    s.push_back(
        e.banner_load_failed.subscribe([this](const AdError& x) { BannerAdLoadFailedEvent(x); }));
    s.push_back(e.banner_clicked.subscribe([this] { BannerAdClickedEvent(); }));
    s.push_back(e.banner_screen_presented.subscribe([this] { BannerAdScreenPresentedEvent(); }));
    s.push_back(e.banner_screen_dismissed.subscribe([this] { BannerAdScreenDismissedEvent(); }));
    s.push_back(e.banner_left_application.subscribe([this] { BannerAdLeftApplicationEvent(); }));
    s.push_back(e.interstitial_ready.subscribe([this] { InterstitialAdReadyEvent(); }));
    s.push_back(e.interstitial_load_failed.subscribe(
        [this](const AdError& x) { InterstitialAdLoadFailedEvent(x); }));
    s.push_back(
        e.interstitial_show_succeeded.subscribe([this] { InterstitialAdShowSucceededEvent(); }));
    s.push_back(e.interstitial_show_failed.subscribe(
        [this](const AdError& x) { InterstitialAdShowFailedEvent(x); }));
    s.push_back(e.interstitial_clicked.subscribe([this] { InterstitialAdClickedEvent(); }));
    s.push_back(e.interstitial_opened.subscribe([this] { InterstitialAdOpenedEvent(); }));
    s.push_back(e.interstitial_closed.subscribe([this] { InterstitialAdClosedEvent(); }));
    s.push_back(e.interstitial_rewarded.subscribe([this] { InterstitialAdRewardedEvent(); }));
    s.push_back(e.rewarded_opened.subscribe([this] { RewardedVideoAdOpenedEvent(); }));
    s.push_back(e.rewarded_closed.subscribe([this] { RewardedVideoAdClosedEvent(); }));
    s.push_back(e.rewarded_availability_changed.subscribe(
        [this](bool a) { RewardedVideoAvailabilityChangedEvent(a); }));
    s.push_back(e.rewarded_started.subscribe([this] { RewardedVideoAdStartedEvent(); }));
    s.push_back(e.rewarded_ended.subscribe([this] { RewardedVideoAdEndedEvent(); }));
    s.push_back(e.rewarded_rewarded.subscribe(
        [this](const AdReward& r) { RewardedVideoAdRewardedEvent(r); }));
    s.push_back(e.rewarded_show_failed.subscribe(
        [this](const AdError& x) { RewardedVideoAdShowFailedEvent(x); }));
    s.push_back(e.rewarded_clicked.subscribe(
        [this](const AdReward& r) { RewardedVideoAdClickedEvent(r); }));
}

// --- banners, interstitials, videos ---

void GoogleMobileAdsDemoScript::ShowBanner() {
    Ads::mediator().load_banner("BANNER", BannerPosition::Bottom);
    Ads::mediator().display_banner();
}

void GoogleMobileAdsDemoScript::ShowBanner_Top() {
    Ads::mediator().load_banner("BANNER", BannerPosition::Top);
    Ads::mediator().display_banner();
}

// Hiding alone leaves the banner with the SDK; isDestroy gives it up as well.
void GoogleMobileAdsDemoScript::HideBanner(bool isDestroy) {
    Ads::mediator().hide_banner();
    if (isDestroy) Ads::mediator().destroy_banner();
}

// The top and bottom banners are loaded under the same "BANNER" name and differ only in position,
// so one way of hiding serves both.
void GoogleMobileAdsDemoScript::HideBanner_Top(bool isDestroy) { HideBanner(isDestroy); }

// A call that finds no ad ready shows nothing and only requests one, which a later call can then
// show. The ad does not appear by itself once loaded.
void GoogleMobileAdsDemoScript::Show_I() {
    AdMediator& sdk = Ads::mediator();
    if (sdk.is_interstitial_ready())
        sdk.show_interstitial();
    else
        sdk.load_interstitial();
}

void GoogleMobileAdsDemoScript::Show_R() {
    AdMediator& sdk = Ads::mediator();
    if (sdk.is_rewarded_video_available()) {
        // Set before the show call, so that a reward event raised from within that call still
        // counts.
        rewardOwed_ = true;  // this video may pay once
        sdk.show_rewarded_video();
        return;
    }
    // The notice may last have said that a page is not available: it gets its own words back.
    Behaviour* notice = nullptr;
    // No video is available, so the live scene's try-again panel is opened instead. The menu hub
    // is asked first, and the play hub only when no menu hub is live; with neither, notice stays
    // null.
    if (MenuAdHub* menu = AdHubs::menu())
        notice = menu->tryAgainPanel();
    else if (PlayAdHub* play = AdHubs::play())
        notice = play->tryAgain_Panel();
    PageNotice::restore(notice);
    MyExtension::Open(notice);
}

void GoogleMobileAdsDemoScript::LogEvent(const std::string&, const std::string&, const std::string&,
                                         long long) {}
void GoogleMobileAdsDemoScript::LogScreen(const std::string&) {}

void GoogleMobileAdsDemoScript::RateUs() { OpenPage(applink()); }
void GoogleMobileAdsDemoScript::MoreGames() { OpenPage(Settings::get().developer_page); }

void GoogleMobileAdsDemoScript::OpenPage(const std::string& url) {
    // A page the settings give no address for is not there to open: the player is told so.
    if (url.empty()) return PageNotice::show_unavailable();
    Os::host().open_url(url);
}

// --- the freeze while a full-screen ad is up ---

void GoogleMobileAdsDemoScript::FreezeGame() {
    // Sets fixed values and counts nothing, so freezing twice needs only one unfreeze. The earlier
    // time scale is not saved.
    AudioSettings::set_paused(true);
    Time::set_time_scale(0);
    freezing_ = true;
}

// Puts the time scale at 1 whatever it was before the freeze.
void GoogleMobileAdsDemoScript::UnfreezeGame() {
    AudioSettings::set_paused(false);
    Time::set_time_scale(1);
    freezing_ = false;
}

// --- the SDK's events ---

void GoogleMobileAdsDemoScript::BannerAdLoadedEvent() { log_line("I got BannerAdLoadedEvent"); }
void GoogleMobileAdsDemoScript::BannerAdLoadFailedEvent(const AdError& e) {
    log_line(error_text("BannerAdLoadFailedEvent", ", code: ", e));
}
void GoogleMobileAdsDemoScript::BannerAdClickedEvent() { log_line("I got BannerAdClickedEvent"); }
void GoogleMobileAdsDemoScript::BannerAdScreenPresentedEvent() {
    log_line("I got BannerAdScreenPresentedEvent");
}
void GoogleMobileAdsDemoScript::BannerAdScreenDismissedEvent() {
    log_line("I got BannerAdScreenDismissedEvent");
}
void GoogleMobileAdsDemoScript::BannerAdLeftApplicationEvent() {
    log_line("I got BannerAdLeftApplicationEvent");
}
void GoogleMobileAdsDemoScript::InterstitialAdReadyEvent() {
    log_line("I got InterstitialAdReadyEvent");
}
void GoogleMobileAdsDemoScript::InterstitialAdLoadFailedEvent(const AdError& e) {
    log_line(error_text("InterstitialAdLoadFailedEvent", ", code: ", e));
}
void GoogleMobileAdsDemoScript::InterstitialAdShowSucceededEvent() {
    log_line("I got InterstitialAdShowSucceededEvent");
    // An interstitial freezes the game here and not in its opened event, while a rewarded video
    // freezes it when opened.
    FreezeGame();
}
void GoogleMobileAdsDemoScript::InterstitialAdShowFailedEvent(const AdError& e) {
    log_line(error_text("InterstitialAdShowFailedEvent", ", code :  ", e));
    // An ad that failed after it froze the game will send no close: lift the freeze here.
    if (freezing_) UnfreezeGame();
}
void GoogleMobileAdsDemoScript::InterstitialAdClickedEvent() {
    log_line("I got InterstitialAdClickedEvent");
}
void GoogleMobileAdsDemoScript::InterstitialAdOpenedEvent() {
    log_line("I got InterstitialAdOpenedEvent");
}
// Lifts the freeze without asking freezing_, then requests the next ad so that a later Show_I can
// find one ready.
void GoogleMobileAdsDemoScript::InterstitialAdClosedEvent() {
    log_line("I got InterstitialAdClosedEvent");
    Time::set_time_scale(1);
    AudioSettings::set_paused(false);
    freezing_ = false;
    Ads::mediator().load_interstitial();
}
void GoogleMobileAdsDemoScript::InterstitialAdRewardedEvent() {
    log_line("I got InterstitialAdRewardedEvent");
}
void GoogleMobileAdsDemoScript::RewardedVideoAdOpenedEvent() {
    log_line("I got RewardedVideoAdOpenedEvent");
    FreezeGame();
}
// Leaves rewardOwed_ as it is, so a reward event that arrives after the close still pays.
void GoogleMobileAdsDemoScript::RewardedVideoAdClosedEvent() {
    log_line("I got RewardedVideoAdClosedEvent");
    UnfreezeGame();
}
void GoogleMobileAdsDemoScript::RewardedVideoAvailabilityChangedEvent(bool available) {
    log_line(std::string("I got RewardedVideoAvailabilityChangedEvent, value = ") +
             (available ? "True" : "False"));
}
void GoogleMobileAdsDemoScript::RewardedVideoAdStartedEvent() {
    log_line("I got RewardedVideoAdStartedEvent");
}
void GoogleMobileAdsDemoScript::RewardedVideoAdEndedEvent() {
    log_line("I got RewardedVideoAdEndedEvent");
}
void GoogleMobileAdsDemoScript::RewardedVideoAdRewardedEvent(const AdReward& reward) {
    log_line("I got RewardedVideoAdRewardedEvent, amount = " + std::to_string(reward.amount) +
             " name = " + reward.name);
    // One payout per video shown: a repeated or unasked-for reward event pays nothing.
    if (!rewardOwed_) return;
    // Cleared before the payout, so a second reward event raised while PayReward runs finds
    // nothing owed.
    rewardOwed_ = false;
    PayReward();
}
void GoogleMobileAdsDemoScript::RewardedVideoAdShowFailedEvent(const AdError& e) {
    log_line(error_text("RewardedVideoAdShowFailedEvent", ", code :  ", e));
    // The video failed, so its claim is withdrawn; otherwise a stray reward event could still pay
    // for it.
    rewardOwed_ = false;
    if (freezing_) UnfreezeGame();
}
void GoogleMobileAdsDemoScript::RewardedVideoAdClickedEvent(const AdReward& reward) {
    log_line("I got RewardedVideoAdClickedEvent, name = " + reward.name);
}

// --- the reward routing ---

void GoogleMobileAdsDemoScript::PayReward() {
    // EarnCash and ResumeTime are read when the reward arrives, not when the video starts, so they
    // must still describe the player's request by then. EarnCash wins over ResumeTime: it pays
    // coins in the menus or doubles the level reward in the play scene, and with no live hub pays
    // nothing.
    if (EarnCash) {
        if (MenuAdHub* menu = AdHubs::menu())
            PayMenuCoins(*menu);
        else if (PlayAdHub* play = AdHubs::play())
            PayDoubleReward(*play);
        return;
    }
    PlayAdHub* play = AdHubs::play();
    if (!play) return;  // the play scene is gone: nothing to resume
    // Without EarnCash the reward continues a stopped run. ResumeTime set means fuel ran out in
    // endless mode or time ran out in the others; not set means a crash.
    if (ResumeTime) {
        if (Progress::StoredRunMode() == Progress::RunMode::Endless)
            play->RefuelGame();
        else
            play->TimeUpResumeGame();
    } else {
        play->CrashedResumeGame();
    }
}

// The coins are added first because the garage label below takes its number from the store. Each
// panel or label the scene lacks is skipped without holding back the payout.
void GoogleMobileAdsDemoScript::PayMenuCoins(MenuAdHub& menu) {
    Progress::AddCash(kMenuVideoCoins);
    // The flag is reset along with closing the panel, so that the request for more coins counts as
    // answered.
    if (menu.chooseCarNeed()) {
        MyExtension::Close(menu.needMoreCashPanel());
        menu.setChooseCarNeed(false);
    }
    if (Behaviour* watch = menu.watchVideoPanel(); watch && watch->object().active_self())
        MyExtension::Close(watch);
    if (Text* cash = menu.chooseCarCash())
        cash->text = std::to_string(PrefStore::get_int(ProgressKeys::Veltrano_Bus_Total_Cash));
    if (Text* earn = menu.congratsEarnText()) earn->text = std::to_string(kMenuVideoCoins);
    MyExtension::Open(menu.congratsPanel());
    menu.NeedCoinsUpdate();
    // Used up by this payout: unless it is set again, the next reward goes to the resume branch of
    // PayReward.
    EarnCash = false;
}

// Pays the reward a further time and doubles the figure shown. With a reward of 300, 300 is added
// to the cash, the panel's own value becomes 600 through the pointer, and the label reads "600 $".
void GoogleMobileAdsDemoScript::PayDoubleReward(PlayAdHub& play) {
    int* reward = play.levelCompleteReward();
    if (!reward) return;  // no level-complete panel in this scene
    // Must come before the doubling: afterwards *reward holds twice the amount, and the player
    // would be paid 600 instead of 300.
    Progress::AddCash(*reward);
    *reward *= 2;
    if (Text* label = play.levelCompleteEarnCash())
        label->text = Format::number(*reward, "#,#") + " $";
    // Disabled so that the player cannot press it again and double the already doubled value.
    if (Button* button = play.doubleRewardButton()) button->interactable = false;
}
