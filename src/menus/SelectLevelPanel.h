#pragma once
// The level list on three pages: starts an unlocked level through "Loading", pages left and
// right with the page clips, and goes back to the mode choice.
#include <vector>

#include "common/Singleton.h"
#include "menus/LevelScript.h"
#include "platform/Animation.h"

class SelectLevelPanel : public Singleton<SelectLevelPanel> {
    DECLARE_OPERATIONS(SelectLevelPanel)
  public:
    static constexpr const char* kTypeName = "SelectLevelPanel";
    std::vector<Ref<LevelScript>> levelScript;  // entry n-1 is level n
    int Level_Anim = 0;                         // the page shown: 0, 1 or 2
    Ref<Animation> panelAnimation;  // "Level_1", "Level_2", "Level_1Back", "Level_2Back"

    void Level_Click(int Level_No);
    void Left_Level();
    void Right_Level();
    void CloseSelectLevelClick();
    // Opens the mode choice; run as a timed call after the list has begun closing.
    void OpenMode();
    // Plays page clip number No (0 "Level_1", 1 "Level_2", 2 "Level_1Back", 3 "Level_2Back").
    void Play_Anim(int No);
    void ClickSound();
};
