/*
 * Builds a run at creation, wires sound and camera at scene begin, drives the HUD frame by frame
 * and plays out a win. on_create publishes the manager, then loads the track and the bus; built_
 * turns true only when all of that succeeded, and a failed load sets gameOver, so on_update does
 * no timing work. The stored Level and TargetTime link the steps: on_create repairs a bad level,
 * on_begin reads the target after that, and WinEffects reads the level again to pay the win.
 */
#include "play/Game_Manager.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/BGSound.h"
#include "common/MyExtension.h"
#include "loading/Loading.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Format.h"
#include "platform/Globals.h"
#include "platform/Log.h"
#include "platform/PrefStore.h"
#include "platform/Scenes.h"
#include "platform/Time.h"
#include "play/CarDrive.h"
#include "play/Controls_Panel.h"
#include "play/Crashed_Panel.h"
#include "play/InPlayPanels.h"
#include "play/LevelComplete_Panel.h"
#include "play/Pause_Panel.h"
#include "play/TrackProps.h"
#include "progress/ProgressKeys.h"

Ref<Game_Manager> Game_Manager::instance;

namespace {
const GlobalReset reset_instance([] { Game_Manager::instance.reset(); });

namespace K = ProgressKeys;

constexpr float kEndlessFuel = 360;  // seconds of fuel an endless run starts with
constexpr int kCoinsPerAward = 40;

// Whether any object of the tree carries a finish-gate marker.
bool has_finish_marker(SceneObject& root) {
    return root.get_component_in_children<FinishGatePosition>(true) != nullptr;
}
}  // namespace

// The strings are the names other code calls by: GameWin starts the sequence as "WinEffects", so a
// rename has to change both places.
void Game_Manager::declare_operations(OperationsOf<Game_Manager>& ops) {
    ops.operation("VolumeONOFF", &Game_Manager::VolumeONOFF)
        .operation("ClickSound", &Game_Manager::ClickSound)
        .operation("Achieve", &Game_Manager::Achieve)
        .sequence("WinEffects", &Game_Manager::WinEffects);
}

// Keeps the pointer after the first lookup. on_destroy still goes through it, so the settings
// object has to outlive this manager.
VehicleSettings& Game_Manager::settings() {
    if (!settingsCache) settingsCache = &VehicleSettings::instance();
    return *settingsCache;
}

void Game_Manager::on_create() {
    // Set before anything is instantiated, because the gate provider below reaches the run through
    // it.
    instance = this;
    VehiclePackage::set_run_state(this);
    // The track's finish-gate marker snaps this scene's gate onto itself at its scene begin.
    FinishGatePosition::finish_gate_provider = [] {
        // Looked up at each call instead of captured, so the provider yields null once the manager
        // is gone, not a dangling pointer.
        Game_Manager* gm = instance.get();
        return gm ? gm->finishGate.get() : nullptr;
    };
    // A new play scene starts the round pieces' shared state afresh.
    Rotate_Round::ResetShared();

    bool track_ok;
    if (Progress::StoredRunMode() == Progress::RunMode::Endless) {
        track_ok = build_endless();
    } else {
        int stored = PrefStore::get_int(K::Level);
        level_ = stored;
        if (stored < 1 || stored > ProgressKeys::kLevelCount) {
            Log::error("The stored level " + std::to_string(stored) + " is outside 1 to " +
                       std::to_string(ProgressKeys::kLevelCount) + "; level 1 is played instead.");
            level_ = 1;
            PrefStore::set_int(K::Level, level_);  // the win and Retry then read a real level
            // "Loading" wrote no target time for the bad level: without level 1's, the
            // countdown would start at what was stored before (0 ends the run at once).
            PrefStore::set_int(K::TargetTime, Loading::kTargetTimes[0]);
        }
        track_ok = build_level(level_);
    }
    if (!track_ok) {
        // No track to drive on: nothing of the run starts, and the player goes back to the
        // menus instead of falling forever.
        gameOver = true;
        if (Scenes::exists("Loading_Start")) Scenes::load("Loading_Start");
        return;
    }

    int bus = PrefStore::get_int(K::SelectedBus);
    std::string bus_path = "Bus/Bus_" + std::to_string(bus);
    AssetProvider* assets = Assets::provider();
    // The fallback to bus 0 changes only the path, not the stored choice. Without an asset
    // provider this test is skipped, and a bus that cannot load shows up as the null object below.
    if (assets && !assets->exists(bus_path)) {
        Log::error("The stored bus " + std::to_string(bus) + " has no file (" + bus_path +
                   "); bus 0 is driven instead.");
        bus_path = "Bus/Bus_0";
    }
    SceneObject* bus_object = Assets::instantiate(bus_path);
    if (!bus_object) {
        Log::error("The bus " + bus_path + " cannot load; the run cannot start.");
        gameOver = true;
        return;
    }
    car = bus_object;
    carScript = bus_object->get_component<CarDrive>();
    busController = bus_object->get_component<VehicleController>();
    // Both are required up front because GameWin uses busController and WinEffects uses carScript
    // without testing them for null.
    if (!carScript || !busController) {
        Log::error(bus_path + " lacks a CarDrive or a VehicleController; the run cannot start.");
        gameOver = true;
        return;
    }
    busController->semi_automatic_gear = true;
    bus_object->transform().set_position(kSpawn);

    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) {
        GoogleMobileAdsDemoScript::PlayAreaScreen = true;
        ads->HideBanner_Top(false);
    }
    // Reached only with the track, the bus and both its components in place; the earlier returns
    // leave it false.
    built_ = true;
}

bool Game_Manager::build_endless() {
    level_ = 0;
    for (int k = 0; k < kEndlessSections; ++k) {
        SceneObject* section = Assets::instantiate("Endless/" + std::to_string(k));
        if (!section) {
            Log::error("The endless section Endless/" + std::to_string(k) +
                       " cannot load; the endless run cannot start.");
            return false;
        }
        endlessMaps.push_back(section);
    }
    if (controls_Panel) {
        if (controls_Panel->level_Object) controls_Panel->level_Object->set_active(false);
        controls_Panel->timerCounter = kEndlessFuel;
    }
    // The names come first: the anchors are found by paths that run through them.
    for (size_t k = 0; k < endlessMaps.size(); ++k) endlessMaps[k]->set_name(std::to_string(k));
    // A second loop, so that every section has its final name before the first anchor lookup runs.
    for (auto& section : endlessMaps)
        if (auto* pooling = section->get_component<MapPooling>()) pooling->FindFinishPoint();
    return true;
}

bool Game_Manager::build_level(int level) {
    const std::string path = ProgressKeys::LevelTrackPath(level);
    // The cast turns a negative index into a huge one, so a single comparison guards both ends:
    // level 0 would give -1 and fail it.
    if (static_cast<size_t>(level - 1) < map_SavePoints.size() && map_SavePoints[level - 1])
        map_SavePoints[level - 1]->set_active(true);
    SceneObject* track = Assets::instantiate(path);
    if (!track) {
        Log::error("Level " + std::to_string(level) + " has no track (" + path +
                   " cannot load); back to the menus.");
        return false;
    }
    // Only a warning: the level still starts and can be driven.
    if (!has_finish_marker(*track))
        Log::warning(path + " has no finish marker: the finish gate stays hidden and level " +
                     std::to_string(level) + " cannot be won.");
    this->track = track;
    bool has_checkpoints = static_cast<size_t>(level - 1) < map_SavePoints.size() &&
                           map_SavePoints[level - 1] &&
                           map_SavePoints[level - 1]->transform().child_count() > 0;
    if (!has_checkpoints)
        Log::warning("Level " + std::to_string(level) +
                     " has no checkpoints: after a fall the bus goes back to the start.");
    if (controls_Panel) {
        if (controls_Panel->cashObject) controls_Panel->cashObject->set_active(false);
        controls_Panel->timerCounter = static_cast<float>(PrefStore::get_int(K::TargetTime));
    }
    return true;
}

void Game_Manager::on_begin() {
    Time::set_time_scale(1);
    BGSound* sound = BGSound::Instance();
    // The audio holder gives up its listener before the camera gets one, so the two do not hold
    // one at the same time. LeaveRunSteps does the reverse.
    if (sound)
        if (auto* listener = sound->object().get_component<AudioListener>())
            sound->object().remove_component(listener);
    if (VehicleCamera* cam = VehicleCamera::instance()) {
        if (!cam->object().get_component<AudioListener>())
            cam->object().add_component<AudioListener>();
        cam->SetTarget(car.get());
    }
    if (sound) VolumeONOFF();
    // Read here, after on_create may have replaced the target time of a bad level; WinEffects
    // judges the second star against it.
    targetCounter = PrefStore::get_int(K::TargetTime);
}

void Game_Manager::on_update() {
    // The on-screen driving controls give way to the panels: hidden while the run is stopped
    // or the pause panel is open.
    settings().mobile_controls_shown =
        !gameOver && !(pause_Panel && pause_Panel->object().active_self());
    // The setting above is written first, so the driving controls are hidden even on frames that
    // stop here.
    if (gameOver || !built_) return;
    controls_Panel->TimerDisplay();
    // Tested again because the countdown may have ended the run within this frame.
    if (!gameOver) controls_Panel->TimerDisplayLevelComplete();
}

// on_update may have left the flag false, and the settings object is shared, so it is put back for
// whatever runs next.
void Game_Manager::on_destroy() { settings().mobile_controls_shown = true; }

// Nothing is toggled: each call stops the holder's background music and starts the play-area
// music.
void Game_Manager::VolumeONOFF() {
    BGSound* sound = BGSound::Instance();
    if (!sound) return;
    sound->bgStop();
    sound->playAreaPlay();
}

void Game_Manager::ClickSound() { InPlay::ClickSound(); }

void Game_Manager::Achieve() {
    // The label shows the run's total while the store receives only the new coins: after three
    // awards the label stands for 120, and 40 has been added three times.
    totalCashinfreeMode += kCoinsPerAward;
    controls_Panel->congratsText->play();
    controls_Panel->cashText->text = Format::number(totalCashinfreeMode, "#,#");
    Progress::AddCash(kCoinsPerAward);
}

// Counted from the start, the bus freezes after 1 s, the panel opens after 4 s and the
// interstitial is asked for after 7 s. The bus and the panel must stay alive across these waits.
Sequence Game_Manager::WinEffects() {
    co_await wait_seconds(1);

    carScript->object().get_component<RigidBody>()->freeze_all();
    LevelComplete_Panel& win = *levelComplete_panel;
    // Without a recorded trigger the fireworks are left unparented.
    if (SceneObject* fireworks = Assets::instantiate(win.winFireWorks))
        if (win.parent) fireworks->transform().set_parent(&win.parent->transform(), false);
    co_await wait_seconds(3);

    MyExtension::Open(levelComplete_panel);
    // Taken before LevelUp moves the stored Level on. l_no is set with no wait after the opening,
    // so the panel's on_begin finds the right best-time key.
    const int level = PrefStore::get_int(K::Level);
    win.l_no = level;
    int stars = 1;
    win.Stars.at(0)->play();
    win.invoke_later("StarPlay", 1.2f);
    if (controls_Panel->timerCounter < static_cast<float>(targetCounter) - 5) {
        win.Stars.at(1)->play();
        win.invoke_later("StarPlay", 2.8f);
        stars = 2;
    }
    if (crashed_Panel->crashed == 3 && controls_Panel->totalLife == 3) {
        // The count doubles as the index, so stars light up from the left without a gap: if the
        // time star was missed it is still 1 and element 1 plays, otherwise element 2.
        win.Stars.at(stars)->play();
        win.invoke_later("StarPlay", 1.8f);
        ++stars;
    }
    // Stays 0 when the table has no entry for the level; the stars are still saved.
    int full = 0;
    if (level >= 1 && static_cast<size_t>(level - 1) < rewardPoints.size())
        full = rewardPoints[level - 1];
    else
        Log::error("Level " + std::to_string(level) + " has no reward; the win pays nothing.");
    win.stars = stars;
    // Integer division drops the fraction: with a full reward of 100, three stars pay 100, two pay
    // 50 and one pays 33.
    win.reward = stars == 3 ? full : stars == 2 ? full / 2 : full / 3;
    // Only a better result is stored: 2 stars after an earlier 3 leave the 3, yet this win's coins
    // are paid all the same.
    if (PrefStore::get_int(K::StarKey(level)) < stars) PrefStore::set_int(K::StarKey(level), stars);
    win.EarnCash->text = Format::number(win.reward, "#,#") + " $";
    Progress::AddCash(win.reward);
    win.LevelUp();
    co_await wait_seconds(3);

    // Silences the game before the interstitial; the leave-run steps set the volume back to 1.
    AudioSettings::set_listener_volume(0);
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->Show_I();
    stop_sequence("WinEffects");
}
