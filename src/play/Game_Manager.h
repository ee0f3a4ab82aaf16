#pragma once
// The play scene's manager. At creation it reads the stored choices (mode, level, bus), builds
// the run from assets (the level's track or the seven endless sections, then the bus at the
// spawn pose) and publishes itself in `instance`, the hub through which the HUD, every in-play
// panel and the bus reach the run. At scene begin it hands the sound over to the chase camera
// and the play-area music; every frame of a run in progress it drives the HUD's countdown and
// level stopwatch. `gameOver` is the one switch that says no run is in progress.
#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Vehicle.h"

class Controls_Panel;
class TimeUp_Panel;
class RateUs_Panel;
class Crashed_Panel;
class FuelOver_Panel;
class LevelComplete_Panel;
class Pause_Panel;
class TryAgain_Panel;
class NoInternet_Panel;
class Congrats;
class CarDrive;

// What the run uses of the panels (each declared in its own header in this folder):
//   Crashed_Panel:       int crashed; GameCrashed(); BusCrashed()
//   FuelOver_Panel:      FuelOver()
//   TimeUp_Panel:        TimesUp()
//   LevelComplete_Panel: Ref<SceneObject> parent; std::string winFireWorks (asset path of the
//                        fireworks template); std::vector<Ref<Animation>> Stars; int reward;
//                        Ref<Text> EarnCash; int l_no; GameWin(); LevelUp(); operation
//                        "StarPlay"; the leave-run steps helper
// and every panel is opened and closed with MyExtension.
class Game_Manager : public Behaviour, public VehicleRunState {
    DECLARE_OPERATIONS(Game_Manager)

  public:
    // The spawn pose of the bus in both modes.
    static constexpr Vec3 kSpawn{0, 1.6f, -12};
    static constexpr int kEndlessSections = 7;

    // --- set in the scene ---
    Ref<Controls_Panel> controls_Panel;
    Ref<TimeUp_Panel> timeUp_Panel;
    Ref<RateUs_Panel> rateUs_Panel;
    Ref<Crashed_Panel> crashed_Panel;
    Ref<FuelOver_Panel> fuelOver_Panel;
    Ref<LevelComplete_Panel> levelComplete_panel;
    Ref<Pause_Panel> pause_Panel;
    Ref<TryAgain_Panel> tryAgain_Panel;
    Ref<NoInternet_Panel> noInternet_Panel;
    Ref<Congrats> congrats;
    Ref<SceneObject> finishGate;  // inactive until a FinishGatePosition marker shows it

    // The play scene's manager; written at creation and never cleared. Once the play scene is
    // replaced it reads absent.
    static Ref<Game_Manager> instance;

    // --- set at creation ---
    Ref<VehicleController> busController;
    Ref<CarDrive> carScript;
    Ref<SceneObject> car;
    Ref<SceneObject> track;  // level mode: the level's track (absent in endless mode)

    int MapPoolNo = 0;                  // index in endlessMaps of the next section to move ahead
    std::string MapPoolName = "Start";  // the section whose pooling trigger is ignored
    Ref<Animation> SavePoint;           // played when a checkpoint is reached
    bool gameOver = false;              // true while no run is in progress
    // Element n - 1: the checkpoint set of level n, all inactive in the scene.
    std::vector<Ref<SceneObject>> map_SavePoints;
    // Element n - 1: the full coin reward of level n.
    std::vector<int> rewardPoints;
    std::vector<Ref<SceneObject>> endlessMaps;  // endless mode: sections 0..6 in load order

    // The level this run plays (1..45), after the fallback for a bad stored "Level"; 0 in
    // endless mode.
    int level() const { return level_; }
    // Whether the run could be built (track and bus loaded). When false the scene shows its
    // error and the per-frame drive does nothing.
    bool run_built() const { return built_; }
    int totalCashinfreeMode_value() const { return totalCashinfreeMode; }
    int targetCounter_value() const { return targetCounter; }

    // --- operations ---
    void on_create() override;  // set-up
    void on_begin() override;   // scene begin
    void on_update() override;  // per-frame drive
    void on_destroy() override;
    void VolumeONOFF();
    void ClickSound();
    void Achieve();         // +40 coins for 2 units of distance
    Sequence WinEffects();  // the win sequence, started by name "WinEffects"

    // The vehicle package's view of the run (its three per-frame adjustments).
    bool manager_present() const override { return !is_destroyed(); }
    bool run_over() const override { return gameOver; }

  private:
    VehicleSettings* settingsCache = nullptr;
    VehicleSettings& settings();  // read-only accessor, looked up on first use

    int totalCashinfreeMode = 0;  // coins earned by distance in this run
    int targetCounter = 0;        // the level's target time in whole seconds
    int level_ = 0;
    bool built_ = false;

    bool build_endless();
    bool build_level(int level);
};
