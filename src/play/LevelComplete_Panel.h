#pragma once
// The win panel of level mode. GameWin stops the bus and the run; the win sequence (run on
// Game_Manager as "WinEffects") shows the fireworks, opens this panel, pays stars and coins and
// advances the level. The first showing fills this run's time bar and the best-time bar and
// keeps the level's best time. The buttons replay the level, go on, go home, or double the
// reward with a rewarded video.
#include <memory>
#include <string>
#include <vector>

#include "platform/Animation.h"
#include "platform/Behaviour.h"
#include "platform/Format.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

class LevelComplete_Panel : public Behaviour {
    DECLARE_OPERATIONS(LevelComplete_Panel)

  public:
    static constexpr int kSlots = 7;  // slots of each time bar

    Ref<Text> EarnCash;                 // the coin reward: "#,#" then " $"
    std::string winFireWorks;           // asset path of the fireworks template
    std::vector<Ref<Animation>> Stars;  // the three stars, left to right
    int reward = 0;                     // coins paid for this completion
    int stars = 0;                      // stars this completion earned (1..3)
    Ref<SceneObject> parent;            // the finish-gate trigger the bus touched
    Ref<Button> doubleRewardButton;
    std::vector<Ref<Image>> timerDisplay;                    // this run's time bar
    std::vector<std::shared_ptr<Texture>> timerDisplay_tex;  // element 0: a filled slot
    Ref<Text> timerText;
    Ref<Text> bestTimeText;
    std::vector<Ref<Image>> bestTimeDisplay;  // the best-time bar
    TimeSpan timeSpanLevel;
    int l_no = 0;  // the level just completed
    float OneSloteValue = 0;
    int minutes = 0, seconds = 0;
    float filledSlots = 0;
    float bestFilledSlots = 0;

    // The first showing, before the panel's first frame after the win sequence opened it.
    void on_begin() override;

    void GameWin();
    void LevelUp();
    void StarPlay();
    void ClickSound();
    void RetryClick();
    void RestartClick();
    void HomeClick();
    void WatchVideoToCash();
    void MoreGames();

  private:
    // Prints `span` as "mm:ss" into `label`, keeping its components in minutes and seconds.
    void PrintTime(const TimeSpan& span, Text& label);
};

// Shows `texture` on the first `filled` slots of a time bar (none below 1, at most every slot).
void fill_time_bar(const std::vector<Ref<Image>>& slots, float filled,
                   const std::shared_ptr<Texture>& texture);
