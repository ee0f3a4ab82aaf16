/*
 * Gives the menu handlers null-tolerant access to the manager, the panels, the ad manager and the
 * showcase camera, so that callers can chain steps without testing each one. Nothing is stored
 * here; coin_video sets static flags on the ad manager.
 */
#include "menus/MenuSteps.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/MyExtension.h"
#include "menus/NoticePanels.h"
#include "menus/SplashPanel.h"
#include "menus/UiManager.h"
#include "platform/Format.h"
#include "platform/HostOs.h"
#include "presentation/RotateCamera.h"
#include "progress/ProgressKeys.h"

namespace Menu {

UiManager* ui() { return UiManager::instance.get(); }

void click() {
    if (UiManager* m = ui()) m->ClickSound();
}

void open(Behaviour* panel) {
    if (panel) MyExtension::Open(panel);
}

void close(Behaviour* panel) {
    if (panel) MyExtension::Close(panel);
}

bool offline() { return Os::host().reachability() == NetworkReachability::NotReachable; }

// 12500 comes out grouped, while 0 gives "0" and -30 gives "-30".
std::string coin_label(int amount) {
    return amount > 0 ? Format::number(amount, "#,#") : std::to_string(amount);
}

std::string grouped(int amount) { return Format::number(amount, "#,#"); }

void show_top_banner() {
    UiManager* m = ui();
    // A missing manager or splash panel does not block the banner; only a poster on show does.
    if (m && m->splashPanel && m->splashPanel->PosterShown()) return;
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->ShowBanner_Top();
}

void set_showcase_rotation(bool on) {
    if (RotateCamera* cam = RotateCamera::instance.get()) cam->set_enabled(on);
}

// A negative amount takes coins away, as the garage does for a purchase.
int pay(int amount) { return Progress::AddCash(amount); }

GoogleMobileAdsDemoScript* coin_video() {
    click();
    if (offline()) {
        if (UiManager* m = ui()) open(m->noInternetPanel.get());
        return nullptr;
    }
    auto* ads = GoogleMobileAdsDemoScript::Instance();
    if (!ads) return nullptr;
    // The flags are static and outlast this call, so they are set for each request before the
    // caller runs Show_R.
    GoogleMobileAdsDemoScript::EarnCash = true;
    GoogleMobileAdsDemoScript::ResumeTime = false;
    return ads;
}

}  // namespace Menu
