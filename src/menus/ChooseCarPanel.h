#pragma once
// The bus garage: browses the showcase buses with a transition (ShowBus), buys with coins or
// opens the need-more-coins notice, chooses the bus for the next run, shows the coin total and
// the distance driven, and offers coins for rewarded videos.
#include <vector>

#include "common/Singleton.h"
#include "platform/Animation.h"
#include "platform/Ui.h"

class ChooseCarPanel : public Singleton<ChooseCarPanel> {
    DECLARE_OPERATIONS(ChooseCarPanel)
  public:
    static constexpr const char* kTypeName = "ChooseCarPanel";
    // How long the garage's video buttons stay non-interactable after a press.
    static constexpr float kVideoButtonsPause = 7.0f;

    Ref<Text> HaveCash;
    Ref<Text> BuyCash;
    Ref<Text> Cash;
    Ref<Text> NeedCash;
    Ref<SceneObject> Buy;               // active while the bus shown is not owned
    std::vector<Ref<SceneObject>> Car;  // entry n is bus n
    int CurrentCar = 0;
    std::vector<int> CarCoins;  // the price of each bus
    std::vector<Ref<Button>> WatchVideoCoin;
    bool need = false;  // a video was asked for from the need-more-coins notice
    Ref<Text> distanceTxt;
    bool isChangingBus = false;
    Ref<Animation> changeBusAnim;

    void on_begin() override;
    void on_disable() override;

    // The bus-showing sequence, run on the garage.
    Sequence ShowBus();
    void CarLeftClick();
    void CarRightClick();
    void CarSelectClick();
    void CarBuyClick();
    void ChooseCarBackClick();
    void watchVideoFreeCash();
    void WatchVideoCoins();
    void SettingClick();
    void PlayClick();
    // Makes the garage's video buttons interactable again (scheduled by WatchVideoCoins).
    void EnableVideo();

  private:
    int price_of(int bus) const;
    void show_only(int bus);
};
