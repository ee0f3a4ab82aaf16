/*
 * Pays coins for opening social pages, with one stored marker per page to keep a page from paying
 * twice. A button index ties together socialButton, kMarkers and page_address, so the three must
 * keep the same order. A press finds the address, opens it and ends in pay_once, which pays,
 * stores the marker and refreshes the buttons.
 */
#include "menus/FreeCashPanel.h"

#include <algorithm>

#include "ads/PageNotice.h"
#include "menus/ChooseCarPanel.h"
#include "menus/MenuSteps.h"
#include "menus/NoticePanels.h"
#include "menus/UiManager.h"
#include "platform/HostOs.h"
#include "platform/PrefStore.h"
#include "platform/Settings.h"
#include "progress/ProgressKeys.h"

namespace {
// Its presence on the device decides between the app link and the web page for button 0.
constexpr const char* kFacebookApp = "com.facebook.katana";
// The markers in the order of the buttons.
const char* const kMarkers[] = {ProgressKeys::FacebookLike, ProgressKeys::InstagramFollow,
                                ProgressKeys::YoutubeSubscribe, ProgressKeys::Google_Follow,
                                ProgressKeys::TwitterFollow};

void show_offline_notice() {
    if (UiManager* ui = Menu::ui()) Menu::open(ui->noInternetPanel.get());
}
}  // namespace

void FreeCashPanel::declare_operations(OperationsOf<FreeCashPanel>& ops) {
    ops.operation("SocialBut", &FreeCashPanel::SocialBut)
        .operation("FacebookLike", &FreeCashPanel::FacebookLike)
        .operation("InstagramFollow", &FreeCashPanel::InstagramFollow)
        .operation("YoutubeSubscribe", &FreeCashPanel::YoutubeSubscribe)
        .operation("TwitterFollow", &FreeCashPanel::TwitterFollow)
        .operation("Google_Follow", &FreeCashPanel::Google_Follow)
        .operation("CloseFreeCashClick", &FreeCashPanel::CloseFreeCashClick);
}

void FreeCashPanel::on_begin() { SocialBut(); }

// Only ever switches buttons off, so it can be run again after each payment. For a page already
// paid the || stops before page_address, which for Facebook would fetch the host's package list.
void FreeCashPanel::SocialBut() {
    // A page the settings give no address for is not offered either: it could only pay for
    // a visit that never happens.
    for (size_t i = 0; i < std::size(kMarkers) && i < socialButton.size(); ++i)
        if ((PrefStore::get_int(kMarkers[i]) == 1 || page_address(i).empty()) && socialButton[i])
            socialButton[i]->interactable = false;
}

std::string FreeCashPanel::page_address(size_t button) {
    const GameSettings& s = Settings::get();
    if (button == 0)
        return checkPackageAppIsPresent(kFacebookApp) ? s.facebook_app_link : s.facebook_page;
    const std::string* pages[] = {&s.instagram_page, &s.youtube_page, &s.google_page,
                                  &s.twitter_page};
    // The array leaves out Facebook, hence the shift by one: button 1 reads pages[0] and button 4
    // reads pages[3]. Button 0 has returned above, so the unsigned subtraction cannot wrap, and
    // button 5 gives index 4, which fails the test and yields an empty string.
    return button - 1 < std::size(pages) ? *pages[button - 1] : std::string();
}

bool FreeCashPanel::checkPackageAppIsPresent(const std::string& package) {
    const std::vector<std::string> installed = Os::host().installed_packages();
    // The whole package name must match; a name that merely contains it does not count.
    return std::find(installed.begin(), installed.end(), package) != installed.end();
}

void FreeCashPanel::pay_once(const char* marker) {
    // A page pays once: a second press (a button the scene left interactable, or a handler
    // reached some other way) finds the marker and pays nothing.
    if (PrefStore::get_int(marker) == 1) return;
    const int total = Menu::pay(kPageReward);
    PrefStore::set_int(marker, 1);
    // Runs after the marker is stored, since the marker is what makes it switch off the button
    // just paid.
    SocialBut();
    UiManager* ui = Menu::ui();
    // The garage writes its coin label only when it begins and after a purchase, so a total
    // changed here has to be pushed to it.
    if (ui && ui->chooseCarPanel && ui->chooseCarPanel->Cash)
        ui->chooseCarPanel->Cash->text = Menu::grouped(total);
}

// Differs from visit_page in its second click and second network test after the page is opened. If
// the connection is gone by then, the offline notice appears and nothing is paid or marked, so the
// page can still pay later.
void FreeCashPanel::FacebookLike() {
    Menu::click();
    if (Menu::offline()) return show_offline_notice();
    const std::string url = page_address(0);
    if (url.empty()) return PageNotice::show_unavailable();
    Os::host().open_url(url);
    Menu::click();
    if (Menu::offline()) return show_offline_notice();
    pay_once(ProgressKeys::FacebookLike);
}

void FreeCashPanel::visit_page(size_t button, const char* marker) {
    Menu::click();
    if (Menu::offline()) return show_offline_notice();
    const std::string url = page_address(button);
    // Tested before opening, so a page without an address never reaches the payment.
    if (url.empty()) return PageNotice::show_unavailable();
    Os::host().open_url(url);
    pay_once(marker);
}

// Instagram's button opens the page and pays at once: no click, and no network test, so it
// pays offline too.
void FreeCashPanel::InstagramFollow() {
    const std::string url = page_address(1);
    if (url.empty()) return PageNotice::show_unavailable();
    Os::host().open_url(url);
    pay_once(ProgressKeys::InstagramFollow);
}

void FreeCashPanel::YoutubeSubscribe() { visit_page(2, ProgressKeys::YoutubeSubscribe); }

// Twitter is index 4 and Google 3, as in kMarkers; a mismatched index would open one page and mark
// another as paid.
void FreeCashPanel::TwitterFollow() { visit_page(4, ProgressKeys::TwitterFollow); }

void FreeCashPanel::Google_Follow() { visit_page(3, ProgressKeys::Google_Follow); }

void FreeCashPanel::CloseFreeCashClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::close(ui->freeCashPanel.get());
}
