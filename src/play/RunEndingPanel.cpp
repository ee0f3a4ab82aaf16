#include "play/RunEndingPanel.h"

#include "ads/GoogleMobileAdsDemoScript.h"
#include "common/MyExtension.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Scenes.h"
#include "platform/Vehicle.h"
#include "play/CarDrive.h"
#include "play/Crashed_Panel.h"
#include "play/FuelOver_Panel.h"
#include "play/Game_Manager.h"
#include "play/InPlayPanels.h"
#include "play/LevelComplete_Panel.h"
#include "play/Pause_Panel.h"
#include "play/TimeUp_Panel.h"

namespace {
// Whether a panel other than `self` has already ended the run and is on screen.
bool run_ended_by_another(const Game_Manager& gm, const RunEndingPanel* self) {
    const RunEndingPanel* ending[] = {gm.crashed_Panel.get(), gm.timeUp_Panel.get(),
                                      gm.fuelOver_Panel.get()};
    for (const RunEndingPanel* panel : ending)
        if (panel && panel != self && MyExtension::IsOpen(panel)) return true;
    return MyExtension::IsOpen(gm.levelComplete_panel);
}

RigidBody& bus_body(Game_Manager& gm) {
    RigidBody* body = gm.carScript->object().get_component<RigidBody>();
    if (!body) throw MissingReference("the bus has no rigid body");
    return *body;
}
}  // namespace

void RunEndingPanel::declare_operations(OperationsOf<RunEndingPanel>& ops) {
    ops.operation("TimeZero", &RunEndingPanel::TimeZero)
        .operation("WatchVideoToResume", &RunEndingPanel::WatchVideoToResume)
        .operation("RetryClick", &RunEndingPanel::RetryClick)
        .operation("HomeClick", &RunEndingPanel::HomeClick)
        .operation("ClickSound", &RunEndingPanel::ClickSound);
}

void RunEndingPanel::EndRun(bool stop_bus) {
    Game_Manager& gm = *Game_Manager::instance;
    // One panel ends a run: a second end while another one is up would stack the panels.
    if (run_ended_by_another(gm, this)) return;
    gm.gameOver = true;
    if (stop_bus) {
        gm.busController->KillOrStartEngine();
        bus_body(gm).set_velocity({});
    }
    AudioSettings::set_listener_volume(0);
    // This panel is the only one left: a notice closes, and a pause (pressed within the last
    // second, its stop of time still pending) is taken over, so neither shows again after a
    // resume.
    InPlay::CloseNotices();
    if (Pause_Panel* pause = gm.pause_Panel.get()) pause->GiveWay();
    MyExtension::Open(this);
    invoke_later("TimeZero", kFreezeDelay);
    if (auto* ads = GoogleMobileAdsDemoScript::Instance()) ads->Show_I();
}

void RunEndingPanel::TimeZero() {
    bus_body(*Game_Manager::instance).freeze_all();
    cancel_invoke("TimeZero");
}

void RunEndingPanel::WatchVideoToResume() {
    ClickSound();
    InPlay::AskForVideo(false, resumes_time());
}

void RunEndingPanel::ResumeStoppedBus() {
    Game_Manager& gm = *Game_Manager::instance;
    // A video paid within the 0.2 s would otherwise have the bus frozen again after it drove off.
    cancel_invoke("TimeZero");
    AudioSettings::set_listener_volume(1);
    MyExtension::Close(this);
    bus_body(gm).release_all();
    if (auto* controller = gm.carScript->object().get_component<VehicleController>())
        controller->KillOrStartEngine();
    if (VehicleCamera* cam = VehicleCamera::instance()) cam->ReplaceCamera();
    if (DrivingControls* controls = DrivingControls::instance()) controls->ClearPedals();
    gm.gameOver = false;
}

void RunEndingPanel::RetryClick() {
    ClickSound();
    InPlay::LeaveRunSteps();
    Scenes::load("Loading");
}

void RunEndingPanel::HomeClick() {
    ClickSound();
    InPlay::LeaveRunSteps();
    InPlay::GoHome();
}

void RunEndingPanel::ClickSound() { InPlay::ClickSound(); }
