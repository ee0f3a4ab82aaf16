#pragma once
// The menu scene "Splash" loaded from its file through the game-test fixture, with the scripted
// ad SDK, a host whose network and opened links the test controls, and the social pages set.
#include <string>
#include <vector>

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/BGSound.h"
#include "engine/adsim/ScriptedMediator.h"
#include "harness/GameTest.h"
#include "menus/ChooseCarPanel.h"
#include "menus/UiManager.h"
#include "platform/AdMediator.h"
#include "platform/HostOs.h"
#include "platform/Settings.h"
#include "progress/ProgressKeys.h"

namespace menu_test {

class TestHost : public HostOs {
  public:
    bool online = true;
    std::vector<std::string> opened;
    std::vector<std::string> packages;
    bool quit_asked = false;
    bool open_url(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    NetworkReachability reachability() override {
        return online ? NetworkReachability::ViaLocalAreaNetwork
                      : NetworkReachability::NotReachable;
    }
    void quit() override { quit_asked = true; }
    bool quit_requested() const override { return quit_asked; }
    std::vector<std::string> installed_packages() override { return packages; }
};

// Panel object paths by short name.
inline std::string panel_path(const std::string& name) { return "Canvas/" + name; }
inline const std::vector<std::string>& panel_names() {
    static const std::vector<std::string> names = {
        "SplashPanel",   "ChooseCarPanel",  "ChooseModePanel",   "SelectLevelPanel", "SettingPanel",
        "FreeCashPanel", "WatchVideoPanel", "NeedMoreCashPanel", "CongratsPanel",    "RateUsPanel",
        "ExitPanel",     "NoInternetPanel", "TryAgainPanel"};
    return names;
}

class MenuTest : public game_test::GameTest {
  protected:
    MenuTest() {
        Ads::set_mediator(&sdk);
        Os::set_host(&host);
        GameSettings s;
        s.store_page = "https://127.0.0.1/store/bus";
        s.developer_page = "https://127.0.0.1/store/dev";
        s.facebook_page = "https://127.0.0.1/fb";
        s.facebook_app_link = "https://127.0.0.1/fb-app";
        s.instagram_page = "https://127.0.0.1/insta";
        s.youtube_page = "https://127.0.0.1/yt";
        s.google_page = "https://127.0.0.1/g";
        s.twitter_page = "https://127.0.0.1/tw";
        Settings::set(s);
        // The runs the menus start go through "Loading"; a stand-in records that it was reached.
        world.register_scene("Loading", [] { SceneObject::create("Loading stand-in"); });
    }
    ~MenuTest() override {
        Ads::set_mediator(nullptr);
        Os::set_host(nullptr);
        Settings::reset();
    }

    // Loads the menus on a save that has had its first-run set-up, plus `values`.
    void start(std::initializer_list<game_test::Seed> values = {}) {
        std::vector<game_test::Seed> all = {
            {ProgressKeys::FirstTimeBusVeltrano, ProgressKeys::FirstTimeMarker},
            {ProgressKeys::Map_Unlock, 1},
            {ProgressKeys::BusLockKey(0), 1}};
        all.insert(all.end(), values.begin(), values.end());
        seed_all(all);
        host.online = true;
        load_scene("Splash");
        step(1);
    }
    void seed_all(const std::vector<game_test::Seed>& values) { seed(values); }

    UiManager& ui() { return *UiManager::instance; }
    bool active(const std::string& path) {
        SceneObject* o = object_at(path);
        EXPECT_NE(o, nullptr) << "no object at " << path;
        return o && o->active_in_hierarchy();
    }
    bool panel_open(const std::string& name) { return active(panel_path(name)); }
    // The names of the open panels, in panel_names() order.
    std::vector<std::string> open_panels() {
        std::vector<std::string> out;
        for (const auto& n : panel_names())
            if (panel_open(n)) out.push_back(n);
        return out;
    }
    // Opens exactly these panels (set active without their clips) and lets a frame pass.
    void show_only(const std::vector<std::string>& names) {
        for (const auto& n : panel_names()) {
            bool want = std::find(names.begin(), names.end(), n) != names.end();
            object_at(panel_path(n))->set_active(want);
        }
        step(1);
    }
    int coins() { return PrefStore::get_int(ProgressKeys::Veltrano_Bus_Total_Cash); }
    uint64_t clicks() { return BGSound::instance->BTSound->play_count(); }
    bool interactable(const std::string& path) {
        Button* b = component_at<Button>(path);
        EXPECT_NE(b, nullptr) << "no button at " << path;
        return b && b->interactable;
    }

    engine::ScriptedMediator sdk;
    TestHost host;
};

}  // namespace menu_test
