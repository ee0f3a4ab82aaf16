/*
 * Decides whether a crash costs a free respawn or ends the run, and puts the bus back in play
 * afterwards. GameCrashed spends the allowance and schedules ResumeDirect, or falls through to
 * BusCrashed; ResumeGame undoes an ended run. Both ways back go through CarDrive::ResumeGame,
 * which moves the bus to its save point.
 */
#include "play/Crashed_Panel.h"

#include "common/MyExtension.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "play/CarDrive.h"
#include "play/Game_Manager.h"
#include "play/NoticePanels.h"

void Crashed_Panel::declare_operations(OperationsOf<Crashed_Panel>& ops) {
    ops.inherit<RunEndingPanel>()
        .operation("GameCrashed", &Crashed_Panel::GameCrashed)
        .operation("BusCrashed", &Crashed_Panel::BusCrashed)
        .operation("ResumeDirect", &Crashed_Panel::ResumeDirect)
        .operation("ResumeGame", &Crashed_Panel::ResumeGame);
}

void Crashed_Panel::GameCrashed() {
    if (crashed > 0) {
        // A free respawn: the timers stop while the bus falls on, and 2 s later it is back.
        crashed -= 1;
        // While this is set, CarDrive ignores triggers and obstacles and its fall timer stands
        // still, so a second crash cannot be counted during the wait.
        Game_Manager::instance->gameOver = true;
        invoke_later("ResumeDirect", kRespawnDelay);
        return;
    }
    BusCrashed();
}

// The bus keeps its engine and its speed: it slows down until TimeZero freezes it.
void Crashed_Panel::BusCrashed() { EndRun(false); }

void Crashed_Panel::ResumeDirect() {
    Game_Manager& gm = *Game_Manager::instance;
    gm.gameOver = false;
    gm.carScript->ResumeGame();
    if (auto* body = gm.carScript->object().get_component<RigidBody>()) body->release_all();
    // Must follow the move, as the camera is placed behind wherever the bus is now.
    if (VehicleCamera* cam = VehicleCamera::instance()) cam->ReplaceCamera();
}

void Crashed_Panel::ResumeGame() {
    Game_Manager& gm = *Game_Manager::instance;
    // A freeze still pending would otherwise stop the resumed bus.
    cancel_invoke("TimeZero");
    AudioSettings::set_listener_volume(1);
    MyExtension::Close(this);
    MyExtension::Open(gm.congrats);
    if (auto* body = gm.carScript->object().get_component<RigidBody>()) body->release_all();
    gm.carScript->ResumeGame();
    if (VehicleCamera* cam = VehicleCamera::instance()) cam->ReplaceCamera();
    if (DrivingControls* controls = DrivingControls::instance()) controls->ClearPedals();
    gm.gameOver = false;
}
