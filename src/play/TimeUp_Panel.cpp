#include "play/TimeUp_Panel.h"

#include "platform/Math.h"
#include "platform/Time.h"
#include "play/Controls_Panel.h"
#include "play/Game_Manager.h"
#include "play/LevelComplete_Panel.h"

void TimeUp_Panel::declare_operations(OperationsOf<TimeUp_Panel>& ops) {
    ops.inherit<RunEndingPanel>()
        .operation("TimesUp", &TimeUp_Panel::TimesUp)
        .operation("ResumeGame", &TimeUp_Panel::ResumeGame);
}

void TimeUp_Panel::TimesUp() { EndRun(true); }

void TimeUp_Panel::ResumeGame() {
    ResumeStoppedBus();
    Controls_Panel& hud = *Game_Manager::instance->controls_Panel;
    hud.timerCounter = kExtraSeconds;
    // The slots the 30 s stand for, rounded half to even (30 s on a 60 s level is 3.5: 4).
    const double slots = mathf::round_half_even(kExtraSeconds / hud.timerFill);
    const std::shared_ptr<Texture> full =
        hud.timerDisplay_tex.empty() ? nullptr : hud.timerDisplay_tex[0];
    fill_time_bar(hud.timerDisplayPlayArea, static_cast<float>(slots), full);
    hud.timerCounterLevel -= kExtraSeconds;
    // One emptying sequence only: an earlier one still running would empty two slots a step.
    hud.stop_sequence("Wait");
    hud.start_sequence("Wait");
    const int bar = static_cast<int>(hud.timerDisplayPlayArea.size());
    hud.count = slots < bar ? static_cast<int>(slots) - 1 : bar - 1;
    Time::set_time_scale(1);
}
