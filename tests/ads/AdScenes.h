/*
 * Sets up a small world in which the ad manager runs against a scripted SDK. AdWorld resets the
 * store and the settings, installs the mediator and registers the scenes; loading the menu or play
 * scene then creates a manager and a hub double, which builds its panels and publishes itself
 * through AdHubs. The doubles hand those panels out and count the calls they get, and tests reach
 * them through the static `last`. The destructor empties the world while the mediator is still
 * installed and then puts the globals back.
 */
#pragma once
// Scenes for the ad manager's tests: a menu scene and a play scene, each holding a copy of the
// manager (as the scene design may) and a hub double that records what the routes do to it.
#include <memory>
#include <string>

#include "ads/AdHubs.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "engine/adsim/ScriptedMediator.h"
#include "engine/runtime/World.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Settings.h"
#include "platform/Time.h"

// A panel: a behaviour on its own object, hidden until opened.
class TestPanel : public Behaviour {};

inline TestPanel* add_panel(const std::string& name) {
    SceneObject* o = SceneObject::create(name).get();
    // The panel starts closed, so active_self tells a test whether the manager has opened it.
    o->set_active(false);
    return &o->add_component<TestPanel>();
}

inline Text* add_label(const std::string& name) {
    return &SceneObject::create(name).get()->add_component<Text>();
}

class MenuHubDouble : public Behaviour, public MenuAdHub {
  public:
    // Set by the newest double and not cleared when its scene goes, so use it only while that
    // scene is loaded.
    static inline MenuHubDouble* last = nullptr;
    TestPanel* tryAgain = nullptr;
    TestPanel* needMore = nullptr;
    TestPanel* watchVideo = nullptr;
    TestPanel* congrats = nullptr;
    Text* cash = nullptr;
    Text* earn = nullptr;
    RawImage* poster = nullptr;
    Animation* posterAnim = nullptr;
    bool need = false;
    int coinsUpdates = 0;

    void on_create() override {
        tryAgain = add_panel("TryAgainPanel");
        needMore = add_panel("NeedMoreCashPanel");
        watchVideo = add_panel("WatchVideoPanel");
        congrats = add_panel("CongratsPanel");
        cash = add_label("Cash");
        earn = add_label("EarnText");
        SceneObject* bg = SceneObject::create("bg").get();
        poster = &bg->add_component<RawImage>();
        posterAnim = &bg->add_component<Animation>();
        // Without automatic play the clip waits until something plays it.
        posterAnim->play_automatically = false;
        posterAnim->add_clip({"Open", 1.0f, false, {}, 1.0f});
        // Published after the panels and labels exist, so that whoever finds the hub gets no null
        // from it. The object is passed twice because it is both the behaviour and the hub.
        AdHubs::publish_menu(*this, *this);
        last = this;
    }
    Behaviour* tryAgainPanel() override { return tryAgain; }
    bool chooseCarNeed() override { return need; }
    void setChooseCarNeed(bool n) override { need = n; }
    Behaviour* needMoreCashPanel() override { return needMore; }
    Behaviour* watchVideoPanel() override { return watchVideo; }
    Text* chooseCarCash() override { return cash; }
    Behaviour* congratsPanel() override { return congrats; }
    Text* congratsEarnText() override { return earn; }
    void NeedCoinsUpdate() override { ++coinsUpdates; }
    RawImage* posterImage() override { return poster; }
    Animation* posterAnimation() override { return posterAnim; }
};

class PlayHubDouble : public Behaviour, public PlayAdHub {
  public:
    static inline PlayHubDouble* last = nullptr;
    TestPanel* tryAgain = nullptr;
    Text* earnCash = nullptr;
    Button* doubleButton = nullptr;
    // Handed out by address in levelCompleteReward, so the manager can change it in place and a
    // test can read the new amount here.
    int reward = 150;
    // One counter for each way of resuming a run, which shows the route a video took and that the
    // others stayed unused.
    int refuels = 0, timeResumes = 0, crashResumes = 0;

    void on_create() override {
        tryAgain = add_panel("TryAgain_Panel");
        earnCash = add_label("EarnCash");
        doubleButton = &SceneObject::create("DoubleReward").get()->add_component<Button>();
        AdHubs::publish_play(*this, *this);
        last = this;
    }
    Behaviour* tryAgain_Panel() override { return tryAgain; }
    int* levelCompleteReward() override { return &reward; }
    Text* levelCompleteEarnCash() override { return earnCash; }
    Button* doubleRewardButton() override { return doubleButton; }
    void RefuelGame() override { ++refuels; }
    void TimeUpResumeGame() override { ++timeResumes; }
    void CrashedResumeGame() override { ++crashResumes; }
};

inline void add_ad_manager() {
    SceneObject::create("GoogleMobileAdsDemoScript")
        .get()
        ->add_component<GoogleMobileAdsDemoScript>();
}

// A world with the scripted SDK installed, a fresh store and settings, and the two scenes.
struct AdWorld {
    engine::World world;
    // Ads is given the plain address of this member, so the destructor has to detach it before the
    // members are destroyed.
    engine::ScriptedMediator sdk;
    AdWorld() {
        PrefStore::reset_in_memory();
        GameSettings s;
        s.ad_app_key = "1a2b3c4d";
        s.store_page = "https://127.0.0.1/store/bus";
        s.developer_page = "https://127.0.0.1/store/dev";
        Settings::set(s);
        Ads::set_mediator(&sdk);
        // These flags are static and outlive a test, so each world starts them on the route that
        // pays coins.
        GoogleMobileAdsDemoScript::EarnCash = true;
        GoogleMobileAdsDemoScript::ResumeTime = false;
        Time::set_time_scale(1);
        AudioSettings::set_paused(false);
        world.register_scene("Splash", [] {
            add_ad_manager();
            SceneObject::create("UiManager").get()->add_component<MenuHubDouble>();
        });
        world.register_scene("PlayArea", [] {
            add_ad_manager();
            SceneObject::create("Game_Manager").get()->add_component<PlayHubDouble>();
        });
        world.register_scene("Empty", [] {});
    }
    ~AdWorld() {
        // The manager is kept across scene loads, so loading the empty scene does not remove it.
        // The remaining roots are destroyed one by one, and a frame is run for that to take effect
        // before the mediator goes.
        world.load_now("Empty");
        for (SceneObject* o : world.roots()) SceneObject::destroy(o);
        world.run_frames(1);
        Ads::set_mediator(nullptr);
        Settings::reset();
        Time::set_time_scale(1);
        AudioSettings::set_paused(false);
    }
    GoogleMobileAdsDemoScript* manager() const { return GoogleMobileAdsDemoScript::Instance(); }
    int coins() const { return PrefStore::get_int("Veltrano_Bus_Total_Cash"); }
    // Shows a video through the manager and lets the SDK pay it out.
    void watch_video() {
        // Both steps matter: without an available video Show_R opens the try-again panel instead,
        // and the manager pays only for a video it has shown.
        sdk.rewarded_available = true;
        manager()->Show_R();
        sdk.play_rewarded_video();
    }
};
