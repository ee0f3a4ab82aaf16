/*
 * Stops a won run, advances the stored progress and fills the win panel. GameWin comes first and
 * hands over to WinEffects on Game_Manager, directly or by way of the rate panel; that sequence
 * opens this panel, sets l_no, stars and reward, and calls LevelUp. on_begin then needs l_no and
 * the HUD's stopwatch for the best time. Because LevelUp has already moved the stored Level,
 * RetryClick must restore it from l_no.
 */
#include "play/LevelComplete_Panel.h"

#include <cstdint>
#include <limits>

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/BGSound.h"
#include "common/MyExtension.h"
#include "platform/Math.h"
#include "platform/Physics.h"
#include "platform/PrefStore.h"
#include "platform/Scenes.h"
#include "platform/Vehicle.h"
#include "play/Controls_Panel.h"
#include "play/Game_Manager.h"
#include "play/InPlayPanels.h"
#include "play/Pause_Panel.h"
#include "play/RateUs_Panel.h"
#include "progress/ProgressKeys.h"

namespace K = ProgressKeys;

namespace {
constexpr float kCameraExtraDistance = 5;
constexpr float kCameraDamping = 0.5f;
constexpr int kWinsPerRateQuestion = 2;
}  // namespace

// Touches only the slots it fills: with `filled` at 3, elements 0 to 2 get the texture and the
// rest keep their picture. An absent slot is passed over but still takes up its position.
void fill_time_bar(const std::vector<Ref<Image>>& slots, float filled,
                   const std::shared_ptr<Texture>& texture) {
    // Compared as floats, so a bar worked out from a target time of 0 (an endless count, a
    // division by zero) fills every slot instead of overflowing a count.
    for (size_t i = 0; i < slots.size() && static_cast<float>(i) < filled; ++i)
        if (slots[i]) set_slot_picture(*slots[i], texture);
}

void LevelComplete_Panel::declare_operations(OperationsOf<LevelComplete_Panel>& ops) {
    ops.operation("GameWin", &LevelComplete_Panel::GameWin)
        .operation("LevelUp", &LevelComplete_Panel::LevelUp)
        .operation("StarPlay", &LevelComplete_Panel::StarPlay)
        .operation("ClickSound", &LevelComplete_Panel::ClickSound)
        .operation("RetryClick", &LevelComplete_Panel::RetryClick)
        .operation("RestartClick", &LevelComplete_Panel::RestartClick)
        .operation("HomeClick", &LevelComplete_Panel::HomeClick)
        .operation("WatchVideoToCash", &LevelComplete_Panel::WatchVideoToCash)
        .operation("MoreGames", &LevelComplete_Panel::MoreGames);
}

void LevelComplete_Panel::GameWin() {
    Game_Manager& gm = *Game_Manager::instance;
    // From here on_update no longer drives the stopwatch, so on_begin later reads the finishing
    // time.
    gm.gameOver = true;
    // A pause pressed in the last second before the gate, its stop of time still pending, gives
    // way to the win: time runs on for the win sequence and the victory is heard.
    if (Pause_Panel* pause = gm.pause_Panel.get(); pause && MyExtension::IsOpen(pause)) {
        pause->GiveWay();
        AudioSettings::set_listener_volume(1);
    }
    gm.controls_Panel->object().set_active(false);
    // Counted up to the int limit and no further: a stored count that large must not wrap.
    const int32_t wins = PrefStore::get_int(K::LevelRate);
    PrefStore::set_int(K::LevelRate, wins < std::numeric_limits<int32_t>::max() ? wins + 1 : wins);
    gm.busController->KillOrStartEngine();
    if (auto* body = gm.busController->object().get_component<RigidBody>()) body->set_velocity({});
    if (SceneObject* sounds = SceneObject::find("All Audio Sources");
        sounds && sounds->active_self())
        sounds->set_active(false);
    if (BGSound* sound = BGSound::Instance()) {
        sound->playAreaStop();
        if (sound->Victory) sound->Victory->play();
    }
    if (VehicleCamera* cam = VehicleCamera::instance()) {
        // Added to the current distance, so a second call in the same scene would move the camera
        // back by another 5.
        cam->distance += kCameraExtraDistance;
        cam->ChangeCamera(VehicleCamera::Mode::ThirdPerson);
        cam->rotation_damping = kCameraDamping;
    }
    // With RateYes at 0 and the count starting from 0, the first win goes straight to the
    // sequence; the second opens the question and resets the count. The return keeps the sequence
    // from also starting here.
    if (PrefStore::get_int(K::RateYes) == 0 &&
        PrefStore::get_int(K::LevelRate) == kWinsPerRateQuestion) {
        // The rate panel's answer starts the win sequence.
        MyExtension::Open(gm.rateUs_Panel);
        PrefStore::set_int(K::LevelRate, 0);
        return;
    }
    gm.start_sequence("WinEffects");
}

// Winning level 3 with Map_Unlock at 10 stores Level 4 and leaves the 10, so a replay takes no
// unlocked level away. At the last level Level stays put, while Map_Unlock may go one past it.
void LevelComplete_Panel::LevelUp() {
    const int level = PrefStore::get_int(K::Level);
    if (level < ProgressKeys::kLevelCount) PrefStore::set_int(K::Level, level + 1);
    if (PrefStore::get_int(K::Map_Unlock) < level + 1) PrefStore::set_int(K::Map_Unlock, level + 1);
}

void LevelComplete_Panel::StarPlay() {
    if (BGSound* sound = BGSound::Instance())
        if (sound->StarSound) sound->StarSound->play();
}

void LevelComplete_Panel::on_begin() {
    const Controls_Panel& hud = *Game_Manager::instance->controls_Panel;
    const std::shared_ptr<Texture> full = timerDisplay_tex.empty() ? nullptr : timerDisplay_tex[0];

    // Divided as integers before the conversion: a target of 120 gives 17 seconds a slot, and a
    // target below 7 gives 0.
    OneSloteValue = static_cast<float>(PrefStore::get_int(K::TargetTime) / kSlots);
    const float run = hud.timerCounterLevel;
    // At 17 seconds a slot, a run of 60 s comes to about 3.53 and fills 4 slots.
    filledSlots = static_cast<float>(mathf::round_half_even(run / OneSloteValue));
    fill_time_bar(timerDisplay, filledSlots, full);
    PrintTime(hud.timeSpanLevel, *timerText);

    const std::string key = K::BestTimeKey(l_no);
    const float stored = PrefStore::get_float(key);
    // A stored 0 counts as no time yet. Otherwise the shorter time stays: 45 replaces 50, while 60
    // does not.
    if (stored == 0 || stored > run) PrefStore::set_float(key, run);
    const float best = PrefStore::get_float(key);
    timeSpanLevel = TimeSpan::from_seconds(best);
    bestFilledSlots = static_cast<float>(mathf::round_half_even(best / OneSloteValue));
    fill_time_bar(bestTimeDisplay, bestFilledSlots, full);
    PrintTime(timeSpanLevel, *bestTimeText);
}

// on_begin calls this twice, so minutes and seconds end up holding the best time, not this run's.
void LevelComplete_Panel::PrintTime(const TimeSpan& span, Text& label) {
    minutes = span.minutes();
    seconds = span.seconds();
    label.text = Format::number(minutes, "00") + ":" + Format::number(seconds, "00");
}

void LevelComplete_Panel::ClickSound() { InPlay::ClickSound(); }

void LevelComplete_Panel::RetryClick() {
    ClickSound();
    InPlay::LeaveRunSteps();
    PrefStore::set_int(K::Level, l_no);  // undoes the level-up: the same level again
    Scenes::load("Loading");
}

// Leaves the stored Level as LevelUp set it, so the next play scene builds the following level, or
// the last one again.
void LevelComplete_Panel::RestartClick() {
    ClickSound();
    InPlay::LeaveRunSteps();
    Scenes::load("Loading");
}

void LevelComplete_Panel::HomeClick() {
    ClickSound();
    InPlay::LeaveRunSteps();
    InPlay::GoHome();
}

void LevelComplete_Panel::WatchVideoToCash() {
    ClickSound();
    InPlay::AskForVideo(true, false);
}

void LevelComplete_Panel::MoreGames() {
    ClickSound();
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->MoreGames();
}
