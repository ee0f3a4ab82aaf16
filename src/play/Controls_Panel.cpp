/*
 * Turns the run's clocks, lives and button presses into HUD text and pictures, and hands the run
 * to an ending panel when time or lives are gone. The countdown in TimerDisplay and the time bar
 * emptied by Wait run separately: the bar follows the stored target time, the countdown follows
 * timerCounter, so they agree only if timerCounter starts at that target. The gear lever is a view
 * of the bus's own gear, redrawn in on_late_update, while a click asks the bus to shift.
 */
#include "play/Controls_Panel.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/MyExtension.h"
#include "platform/Audio.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"
#include "play/Crashed_Panel.h"
#include "play/FuelOver_Panel.h"
#include "play/Game_Manager.h"
#include "play/InPlayPanels.h"
#include "play/Pause_Panel.h"
#include "play/TimeUp_Panel.h"
#include "progress/ProgressKeys.h"

namespace {
namespace K = ProgressKeys;
bool level_mode() { return Progress::StoredRunMode() == Progress::RunMode::Level; }
constexpr float kPauseDelay = 1.0f;  // the game runs on, muted, while the panel opens
constexpr float kGearDrive = 0.7f, kGearReverse = 0.24f, kGearY = -0.1f;
}  // namespace

// Wraps the whole texture in a new sprite, so other images sharing the slot's old sprite keep
// theirs. A null texture leaves the present picture in place.
void set_slot_picture(Image& slot, const std::shared_ptr<Texture>& texture) {
    if (!texture) return;
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = texture;
    sprite->region =
        Rect{0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    slot.sprite = std::move(sprite);
}

// The strings must match those passed to invoke_later, cancel_invoke, start_sequence and
// stop_sequence, such as "PauseGame" and "Wait".
void Controls_Panel::declare_operations(OperationsOf<Controls_Panel>& ops) {
    ops.operation("TimerDisplay", &Controls_Panel::TimerDisplay)
        .operation("TimerDisplayLevelComplete", &Controls_Panel::TimerDisplayLevelComplete)
        .operation("ReduceLife", &Controls_Panel::ReduceLife)
        .operation("PauseClick", &Controls_Panel::PauseClick)
        .operation("PauseGame", &Controls_Panel::PauseGame)
        .operation("GearClick", &Controls_Panel::GearClick)
        .operation("ChangeController", &Controls_Panel::ChangeController)
        .operation("onClickMoreGames", &Controls_Panel::onClickMoreGames)
        .operation("ClickSound", &Controls_Panel::ClickSound)
        .sequence("Wait", &Controls_Panel::Wait);
}

void Controls_Panel::on_begin() {
    // Endless mode leaves here, so it gets no time bar and Wait is not started.
    if (!level_mode()) return;
    if (cashObject) cashObject->set_active(false);
    if (distance) distance->set_active(false);
    if (Timer) Timer->set_active(true);
    if (timerBox) timerBox->set_active(false);
    level_No->text = std::to_string(PrefStore::get_int(K::Level));
    const float target = static_cast<float>(PrefStore::get_int(K::TargetTime));
    // Seconds per slot, kept as a float so that fractions survive: a target of 70 gives 10, a
    // target of 60 about 8.57.
    timerFill = target / 7;
    timerSpan = target;
    start_sequence("Wait");
}

Sequence Controls_Panel::Wait() {
    co_await wait_seconds(0);
    for (;;) {
        co_await wait_seconds(timerFill);
        // A missing slot or texture skips the picture, but count still goes down, so the bar's
        // timing holds.
        if (count >= 0 && static_cast<size_t>(count) < timerDisplayPlayArea.size() &&
            timerDisplay_tex.size() > 1)
            set_slot_picture(*timerDisplayPlayArea[count], timerDisplay_tex[1]);
        const int before = count;
        count -= 1;
        // Tests the count from before the decrement, so slot 0 is emptied too. Starting from 6,
        // seven passes empty slots 6 to 0 and the last leaves count at -1; with a 70 s target that
        // is at 70 s.
        if (before <= 0) stop_sequence("Wait");
    }
}

void Controls_Panel::TimerDisplay() {
    const bool endless = !level_mode();
    timerCounter -= Time::delta_time();
    timeSpan = TimeSpan::from_seconds(timerCounter);
    minutes = timeSpan.minutes();
    seconds = timeSpan.seconds();
    timer->text = Format::number(minutes, "00") + ":" + Format::number(seconds, "00");
    if (timerCounter <= 0) {
        Game_Manager& gm = *Game_Manager::instance;
        if (endless)
            gm.fuelOver_Panel->FuelOver();
        else
            gm.timeUp_Panel->TimesUp();
    }
}

void Controls_Panel::TimerDisplayLevelComplete() {
    if (!level_mode()) return;
    timerCounterLevel += Time::delta_time();
    timeSpanLevel = TimeSpan::from_seconds(timerCounterLevel);
}

void Controls_Panel::ReduceLife() {
    // The check comes before the decrement: with 3 lives, three hits bring the label to 0 and the
    // fourth ends the run.
    if (totalLife <= 0) {
        Game_Manager::instance->crashed_Panel->BusCrashed();
        return;
    }
    totalLife -= 1;
    life->text = std::to_string(totalLife);
}

void Controls_Panel::PauseClick() {
    ClickSound();
    AudioSettings::set_listener_volume(0);
    MyExtension::Open(Game_Manager::instance->pause_Panel);
    invoke_later("PauseGame", kPauseDelay);
}

void Controls_Panel::PauseGame() {
    Time::set_time_scale(0);
    cancel_invoke("PauseGame");
}

void Controls_Panel::GearClick() {
    VehicleController* bus = VehicleController::active_player();
    // The lever shows the bus's gear; the bus decides, so a shift of the gearbox's own since the
    // lever was last drawn cannot make the click pick the gear the bus is already in.
    const bool in_drive = bus ? bus->selected_gear() >= 0 : gearPivot->pivot.x == kGearDrive;
    // selected_gear already names the new gear during the clutch pause, so a second click in that
    // pause reverses the choice. Without an active bus the lever's own position decides.
    if (in_drive) {
        gearPivot->pivot = Vec2{kGearReverse, kGearY};
        if (bus) bus->ChangeGear(-1);
    } else {
        gearPivot->pivot = Vec2{kGearDrive, kGearY};
        if (bus) bus->ChangeGear(0);
    }
}

void Controls_Panel::on_late_update() {
    // The semi-automatic gearbox also shifts by itself (the brake held at rest reverses, gas held
    // at rest drives again), and a scripted drive shifts without the button: the lever follows
    // the bus.
    VehicleController* bus = VehicleController::active_player();
    if (!bus || !gearPivot) return;
    gearPivot->pivot = Vec2{bus->selected_gear() < 0 ? kGearReverse : kGearDrive, kGearY};
}

void Controls_Panel::ChangeController() {
    // The stored key means 0 arrows, 1 steering wheel, 2 tilt; the package has its own order.
    auto& mode = VehicleSettings::instance().mobile_controller;
    // Steps the stored key 0, 1, 2 and back to 0, setting the package's mode alongside. The
    // numbers differ, so a cast won't do: key 1 is SteeringWheel, whose enum value is 2. Any other
    // stored value changes nothing.
    switch (PrefStore::get_int(K::Controller)) {
        case 0:
            mode = MobileController::SteeringWheel;
            PrefStore::set_int(K::Controller, 1);
            break;
        case 1:
            mode = MobileController::Gyro;
            PrefStore::set_int(K::Controller, 2);
            break;
        case 2:
            mode = MobileController::TouchScreen;
            PrefStore::set_int(K::Controller, 0);
            break;
        default:
            break;
    }
}

void Controls_Panel::onClickMoreGames() {
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->MoreGames();
}

void Controls_Panel::ClickSound() { InPlay::ClickSound(); }
