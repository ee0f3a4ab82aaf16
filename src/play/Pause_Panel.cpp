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

namespace {
// The pause button's stop of time, asked for 1 s after the press.
void drop_pending_stop() {
    if (Game_Manager* gm = Game_Manager::instance.get())
        if (Controls_Panel* hud = gm->controls_Panel.get()) hud->cancel_invoke("PauseGame");
}
}  // namespace

void Pause_Panel::ResumeClick() {
    ClickSound();
    AudioSettings::set_listener_volume(1);
    EndPause();
}

void Pause_Panel::GiveWay() {
    if (MyExtension::IsOpen(this)) EndPause();
}

void Pause_Panel::EndPause() {
    // A resume within the first second drops the pending stop, so time never stops with this
    // panel closed; time runs before the close, whose clip and wait follow game time.
    drop_pending_stop();
    Time::set_time_scale(1);
    MyExtension::Close(this);
}

void Pause_Panel::on_disable() { drop_pending_stop(); }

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
