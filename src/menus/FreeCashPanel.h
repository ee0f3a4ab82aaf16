#pragma once
// Coins for visiting the makers' five social pages, 100 once per page.
#include <string>
#include <vector>

#include "common/Singleton.h"
#include "platform/Ui.h"

class FreeCashPanel : public Singleton<FreeCashPanel> {
    DECLARE_OPERATIONS(FreeCashPanel)
  public:
    static constexpr const char* kTypeName = "FreeCashPanel";
    static constexpr int kPageReward = 100;
    // 0 Facebook, 1 Instagram, 2 YouTube, 3 Google+, 4 Twitter
    std::vector<Ref<Button>> socialButton;

    void on_begin() override;  // SocialBut()
    // Makes the button of every paid page, and of every page without an address,
    // non-interactable.
    void SocialBut();
    // Whether an app with this package name is installed (the host's list; none on a desktop).
    bool checkPackageAppIsPresent(const std::string& package);

    void FacebookLike();
    void InstagramFollow();
    void YoutubeSubscribe();
    void TwitterFollow();
    void Google_Follow();
    void CloseFreeCashClick();

  private:
    // The address the button of this index opens (Facebook: the app's link when the app is
    // installed); empty when the settings give none.
    std::string page_address(size_t button);
    // Pays the page's coins and stores its marker, unless the marker says it was paid already.
    void pay_once(const char* marker);
    // Click; offline, the no-internet notice; without an address, the not-available notice;
    // otherwise opens the page and pays once.
    void visit_page(size_t button, const char* marker);
};
