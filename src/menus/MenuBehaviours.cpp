/*
 * Connects the class names used by the menu scene with their C++ types and tells the registry how
 * to fill their fields. Each class is added under its name, with a loader where it has scene
 * references to read. Single references are assigned directly, while lists go through add_ref,
 * which leaves the member alone when the field is absent. List order matters, because the panels
 * use positions as bus, page or star numbers.
 */
#include "menus/MenuBehaviours.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/BGSound.h"
#include "menus/BackKeyGate.h"
#include "menus/ChooseCarPanel.h"
#include "menus/ChooseModePanel.h"
#include "menus/FreeCashPanel.h"
#include "menus/LevelScript.h"
#include "menus/NeedMoreCashPanel.h"
#include "menus/NoticePanels.h"
#include "menus/SelectLevelPanel.h"
#include "menus/SettingPanel.h"
#include "menus/SplashPanel.h"
#include "menus/UiManager.h"
#include "menus/WatchVideoPanel.h"
#include "platform/Assets.h"

namespace {
// Without the has() test, a field missing from the scene would still overwrite the list with
// whatever the reader returned for it.
template <class T>
void add_ref(std::vector<Ref<T>>& out, const FieldReader& f, const char* name) {
    if (f.has(name)) out = f.get_ref_list<T>(name);
}
}  // namespace

void register_menu_behaviours() {
    using BehaviourRegistry::add_class;
    // The menu handlers reach one another's panels through these references, so a panel left
    // unassigned cannot be opened or closed by them. A new panel needs a line here and an entry in
    // BackKeyGate::Refresh, or the back key gate will not notice it.
    add_class<UiManager>("UiManager", [](UiManager& m, const FieldReader& f) {
        m.splashPanel = f.get_ref<SplashPanel>("splashPanel");
        m.chooseCarPanel = f.get_ref<ChooseCarPanel>("chooseCarPanel");
        m.settingPanel = f.get_ref<SettingPanel>("settingPanel");
        m.freeCashPanel = f.get_ref<FreeCashPanel>("freeCashPanel");
        m.chooseModePanel = f.get_ref<ChooseModePanel>("chooseModePanel");
        m.selectLevelPanel = f.get_ref<SelectLevelPanel>("selectLevelPanel");
        m.congratsPanel = f.get_ref<CongratsPanel>("congratsPanel");
        m.needMoreCashPanel = f.get_ref<NeedMoreCashPanel>("needMoreCashPanel");
        m.rateUsPanel = f.get_ref<RateUsPanel>("rateUsPanel");
        m.exitPanel = f.get_ref<ExitPanel>("exitPanel");
        m.noInternetPanel = f.get_ref<NoInternetPanel>("noInternetPanel");
        m.tryAgainPanel = f.get_ref<TryAgainPanel>("tryAgainPanel");
        m.watchVideoPanel = f.get_ref<WatchVideoPanel>("watchVideoPanel");
        // The object whose canvas BackKeyGate switches on and off.
        m.exitGame = f.get_ref<SceneObject>("exitGame");
    });
    add_class<SplashPanel>("SplashPanel", [](SplashPanel& p, const FieldReader& f) {
        p.bg = f.get_ref<Animation>("bg");
        p.posterImage = f.get_ref<RawImage>("posterImage");
    });
    // No loader: the class declares no fields, and its handlers find the other panels through the
    // manager.
    add_class<ChooseModePanel>("ChooseModePanel");
    add_class<SelectLevelPanel>("SelectLevelPanel", [](SelectLevelPanel& p, const FieldReader& f) {
        add_ref(p.levelScript, f, "levelScript");
        p.panelAnimation = f.get_ref<Animation>("panelAnimation");
    });
    add_class<LevelScript>("LevelScript", [](LevelScript& l, const FieldReader& f) {
        // UpdateStar fills from the front, so the first star has to come first in the scene's
        // list.
        add_ref(l.stars, f, "stars");
        l.lockImg = f.get_ref<RawImage>("lockImg");
        l.currentLevel = f.get_ref<SceneObject>("currentLevel");
        l.unlockImg = f.get_ref<RawImage>("unlockImg");
    });
    add_class<ChooseCarPanel>("ChooseCarPanel", [](ChooseCarPanel& g, const FieldReader& f) {
        g.HaveCash = f.get_ref<Text>("HaveCash");
        g.BuyCash = f.get_ref<Text>("BuyCash");
        g.Cash = f.get_ref<Text>("Cash");
        // HaveCash and NeedCash are texts of the need-more-coins notice, yet they belong to the
        // garage, which fills them in when a purchase falls short.
        g.NeedCash = f.get_ref<Text>("NeedCash");
        g.Buy = f.get_ref<SceneObject>("Buy");
        // Position is identity here: entry 2 is bus 2, the same number that picks its price and
        // its ownership key. Reordering the list would show one bus and sell another.
        add_ref(g.Car, f, "Car");
        // These are the buttons WatchVideoCoins switches off for 7 s after a press.
        add_ref(g.WatchVideoCoin, f, "WatchVideoCoin");
        g.distanceTxt = f.get_ref<Text>("distanceTxt");
        g.changeBusAnim = f.get_ref<Animation>("changeBusAnim");
    });
    // Registered without fields, as it reaches the coin label through the manager's garage panel.
    add_class<NeedMoreCashPanel>("NeedMoreCashPanel");
    add_class<FreeCashPanel>("FreeCashPanel", [](FreeCashPanel& p, const FieldReader& f) {
        // Must follow the page order 0 Facebook, 1 Instagram, 2 YouTube, 3 Google+, 4 Twitter,
        // because SocialBut matches buttons to markers by index.
        add_ref(p.socialButton, f, "socialButton");
    });
    add_class<WatchVideoPanel>("WatchVideoPanel");
    add_class<CongratsPanel>("CongratsPanel", [](CongratsPanel& p, const FieldReader& f) {
        p.EarnText = f.get_ref<Text>("EarnText");
    });
    add_class<SettingPanel>("SettingPanel", [](SettingPanel& p, const FieldReader& f) {
        add_ref(p.Sound, f, "Sound");
        p.arrowButton = f.get_ref<Button>("arrowButton");
        p.steerButton = f.get_ref<Button>("steerButton");
        p.tiltButton = f.get_ref<Button>("tiltButton");
    });
    add_class<RateUsPanel>("RateUsPanel");
    add_class<ExitPanel>("ExitPanel");
    add_class<NoInternetPanel>("NoInternetPanel");
    add_class<TryAgainPanel>("TryAgainPanel");
    // Takes no fields: it looks up the Canvas on its own object and the panels through the
    // manager.
    add_class<BackKeyGate>("BackKeyGate");
    add_class<BGSound>("BGSound", [](BGSound& s, const FieldReader& f) {
        // The audio members take the result of get(), not the Ref itself as the panels do.
        s.BackGroundSound = f.get_ref<AudioSource>("BackGroundSound").get();
        s.BTSound = f.get_ref<AudioSource>("BTSound").get();
        s.Playarea = f.get_ref<AudioSource>("Playarea").get();
        s.CheckPoint = f.get_ref<AudioSource>("CheckPoint").get();
        s.StarSound = f.get_ref<AudioSource>("StarSound").get();
        s.Victory = f.get_ref<AudioSource>("Victory").get();
    });
    add_class<GoogleMobileAdsDemoScript>("GoogleMobileAdsDemoScript");
}
