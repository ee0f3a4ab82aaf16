#pragma once
// The menu scene's manager: publishes itself in UiManager::instance, holds every menu panel,
// shows the level stars when the scene begins, starts the menu music, asks the rate-us question
// after a run that ended through a home button, and opens the exit question on the back key.
// It is also the menu scene's hub for the ad manager's reward routing and promotion poster.
#include "ads/AdHubs.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Vehicle.h"

class SplashPanel;
class ChooseCarPanel;
class SettingPanel;
class FreeCashPanel;
class ChooseModePanel;
class SelectLevelPanel;
class CongratsPanel;
class NeedMoreCashPanel;
class RateUsPanel;
class ExitPanel;
class NoInternetPanel;
class TryAgainPanel;
class WatchVideoPanel;

class UiManager : public Behaviour {
    DECLARE_OPERATIONS(UiManager)
  public:
    static Handle<UiManager> instance;

    Ref<SplashPanel> splashPanel;
    Ref<ChooseCarPanel> chooseCarPanel;
    Ref<SettingPanel> settingPanel;
    Ref<FreeCashPanel> freeCashPanel;
    Ref<ChooseModePanel> chooseModePanel;
    Ref<SelectLevelPanel> selectLevelPanel;
    Ref<CongratsPanel> congratsPanel;
    Ref<NeedMoreCashPanel> needMoreCashPanel;
    Ref<RateUsPanel> rateUsPanel;
    Ref<ExitPanel> exitPanel;
    Ref<NoInternetPanel> noInternetPanel;
    Ref<TryAgainPanel> tryAgainPanel;
    Ref<WatchVideoPanel> watchVideoPanel;
    // The back key opens the exit panel only while this object's canvas is disabled.
    Ref<SceneObject> exitGame;

    // The vehicle package's shared settings (no menu operation uses it).
    VehicleSettings& vehicleSettings();

    void on_create() override;
    void on_begin() override;
    void on_update() override;

    void ClickSound();
    void StarLevels();
    void VolumeONOFF();
    void RateUSAlert();

  private:
    // What the ad manager reaches in this scene (its accessors share the panel fields' names,
    // so it is an object of its own).
    class AdHub : public MenuAdHub {
      public:
        explicit AdHub(UiManager& ui) : ui_(ui) {}
        Behaviour* tryAgainPanel() override;
        bool chooseCarNeed() override;
        void setChooseCarNeed(bool need) override;
        Behaviour* needMoreCashPanel() override;
        Behaviour* watchVideoPanel() override;
        Text* chooseCarCash() override;
        Behaviour* congratsPanel() override;
        Text* congratsEarnText() override;
        void NeedCoinsUpdate() override;
        RawImage* posterImage() override;
        Animation* posterAnimation() override;

      private:
        UiManager& ui_;
    };
    AdHub hub_{*this};
    VehicleSettings* vehicle_settings_ = nullptr;
};
