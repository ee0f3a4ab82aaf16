#include "play/Pause_Panel.h"

#include "common/MyExtension.h"
#include "platform/Audio.h"
#include "platform/PrefStore.h"
#include "platform/Scenes.h"
#include "platform/Time.h"
#include "play/Controls_Panel.h"
#include "play/Game_Manager.h"
#include "play/InPlayPanels.h"
#include "progress/ProgressKeys.h"

void Pause_Panel::declare_operations(OperationsOf<Pause_Panel>& ops) {
    ops.operation("ResumeClick", &Pause_Panel::ResumeClick)
        .operation("RestartClick", &Pause_Panel::RestartClick)
        .operation("HomeClick", &Pause_Panel::HomeClick)
        .operation("ClickSound", &Pause_Panel::ClickSound);
}

void Pause_Panel::ResumeClick() {
    ClickSound();
    // A resume within the first second drops the pause button's pending stop of time, so time
    // never stops with this panel closed.
    if (Game_Manager* gm = Game_Manager::instance.get())
        if (Controls_Panel* hud = gm->controls_Panel.get()) hud->cancel_invoke("PauseGame");
    Time::set_time_scale(1);
    AudioSettings::set_listener_volume(1);
    MyExtension::Close(this);
}

void Pause_Panel::RestartClick() {
    ClickSound();
    InPlay::LeaveRunSteps();
    PrefStore::set_int(ProgressKeys::Scene, 1);
    Scenes::load("Loading");
}

void Pause_Panel::HomeClick() {
    ClickSound();
    InPlay::LeaveRunSteps();
    PrefStore::set_int(ProgressKeys::Scene, 0);
    InPlay::GoHome();
}

void Pause_Panel::ClickSound() { InPlay::ClickSound(); }
