#pragma once
// The driving HUD: the run's countdown (level time or fuel) printed every frame and ending the
// run at zero; in level mode the level stopwatch and a seven-slot time bar that empties as the
// target time passes; the lives; the groups and labels the manager and the distance counter
// fill; and the pause, gear-lever, steering-mode and more-games buttons.
#include <memory>
#include <vector>

#include "platform/Animation.h"
#include "platform/Behaviour.h"
#include "platform/Format.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

class Controls_Panel : public Behaviour {
    DECLARE_OPERATIONS(Controls_Panel)

  public:
    Ref<Text> level_No;
    Ref<SceneObject> level_Object;
    Ref<SceneObject> cashObject;
    Ref<Text> timer;
    Ref<SceneObject> distance;
    Ref<Text> distanceText;
    Ref<Text> cashText;
    Ref<Text> life;
    TimeSpan timeSpan;
    Ref<Animation> congratsText;
    int count = 6;      // the time-bar slot that empties next
    int totalLife = 3;  // lives left
    int minutes = 0, seconds = 0;
    float timerFill = 0;                           // seconds per time-bar slot (target time / 7)
    float timerSpan = 0;                           // the target time; kept
    float timerCounter = 0;                        // the countdown: seconds left
    std::vector<Ref<Image>> timerDisplayPlayArea;  // the 7 slots, index 0..6
    std::vector<std::shared_ptr<Texture>> timerDisplay_tex;  // 0 full slot, 1 empty slot
    Ref<SceneObject> Timer;
    Ref<SceneObject> timerBox;
    Ref<RectTransform> gearPivot;  // the gear lever: pivot x 0.7 drive, 0.24 reverse
    float timerCounterLevel = 0;   // the level stopwatch
    TimeSpan timeSpanLevel;

    void on_begin() override;
    void on_late_update() override;    // the gear lever shows the bus's gear
    Sequence Wait();                   // the emptying of the time bar, sequence "Wait"
    void TimerDisplay();               // one step of the countdown
    void TimerDisplayLevelComplete();  // one step of the level stopwatch
    void ReduceLife();
    void PauseClick();
    void PauseGame();
    void GearClick();
    void ChangeController();
    void onClickMoreGames();
    void ClickSound();
};

// Shows `texture` as the picture of a slot image (the time bars of the HUD and the win panel).
void set_slot_picture(Image& slot, const std::shared_ptr<Texture>& texture);
