/*
 * Ends the run through the base panel's EndRun; refuelling restarts the bus, then sets the
 * countdown to 20 s instead of adding to it, then lets time run.
 */
#include "play/FuelOver_Panel.h"

#include "platform/Time.h"
#include "play/Controls_Panel.h"
#include "play/Game_Manager.h"

void FuelOver_Panel::declare_operations(OperationsOf<FuelOver_Panel>& ops) {
    ops.inherit<RunEndingPanel>()
        .operation("FuelOver", &FuelOver_Panel::FuelOver)
        .operation("RefuelGame", &FuelOver_Panel::RefuelGame);
}

void FuelOver_Panel::FuelOver() { EndRun(true); }

void FuelOver_Panel::RefuelGame() {
    ResumeStoppedBus();
    Game_Manager::instance->controls_Panel->timerCounter = kRefuelSeconds;
    Time::set_time_scale(1);
}
