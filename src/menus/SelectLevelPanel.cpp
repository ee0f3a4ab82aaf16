/*
 * Starts an unlocked level and turns the pages of the level list. A level click checks the stored
 * progress, stores the choice and changes scene. The arrows keep Level_Anim between 0 and 2 and
 * pick a clip for Play_Anim. Closing has two stages: the list closes at once, and OpenMode brings
 * up the mode choice half a second later.
 */
#include "menus/SelectLevelPanel.h"

#include "common/BGSound.h"
#include "menus/ChooseModePanel.h"
#include "menus/MenuSteps.h"
#include "menus/UiManager.h"
#include "platform/PrefStore.h"
#include "platform/Scenes.h"
#include "progress/ProgressKeys.h"

namespace {
constexpr float kPanelChangeDelay = 0.5f;
constexpr int kLastPage = 2;
const char* const kPageClips[] = {"Level_1", "Level_2", "Level_1Back", "Level_2Back"};
}  // namespace

void SelectLevelPanel::declare_operations(OperationsOf<SelectLevelPanel>& ops) {
    ops.operation("Level_Click", &SelectLevelPanel::Level_Click)
        .operation("Left_Level", &SelectLevelPanel::Left_Level)
        .operation("Right_Level", &SelectLevelPanel::Right_Level)
        .operation("CloseSelectLevelClick", &SelectLevelPanel::CloseSelectLevelClick)
        .operation("OpenMode", &SelectLevelPanel::OpenMode)
        .operation("Play_Anim", &SelectLevelPanel::Play_Anim)
        .operation("ClickSound", &SelectLevelPanel::ClickSound);
}

void SelectLevelPanel::Level_Click(int Level_No) {
    ClickSound();
    // With Map_Unlock at 3, levels 1 to 3 start, while level 4 only makes the click sound.
    if (PrefStore::get_int(ProgressKeys::Map_Unlock) < Level_No) return;
    // Stored before the scene change, because the load call carries nothing but the scene's name.
    PrefStore::set_int(ProgressKeys::Level, Level_No);
    Scenes::load("Loading");
}

void SelectLevelPanel::Right_Level() {
    Menu::click();
    const int p = Level_Anim;
    Level_Anim = p + 1;
    // On the last page the count goes from 2 to 3 and back to 2, and no clip plays.
    if (Level_Anim > kLastPage) {
        Level_Anim = kLastPage;
        return;
    }
    // The page being left decides the clip: 0 to 1 plays clip 0, 1 to 2 plays clip 1.
    Play_Anim(p == 0 ? 0 : 1);
}

void SelectLevelPanel::Left_Level() {
    Menu::click();
    const int p = Level_Anim;
    Level_Anim = p - 1;
    if (Level_Anim < 0) {
        Level_Anim = 0;
        return;
    }
    // Leaving page 2 plays "Level_2Back" (3); leaving page 1 plays "Level_1Back" (2).
    Play_Anim(p == 2 ? 3 : 2);
}

void SelectLevelPanel::CloseSelectLevelClick() {
    Menu::click();
    if (UiManager* ui = Menu::ui()) Menu::close(ui->selectLevelPanel.get());
    invoke_later("OpenMode", kPanelChangeDelay);
}

void SelectLevelPanel::OpenMode() {
    if (UiManager* ui = Menu::ui()) Menu::open(ui->chooseModePanel.get());
}

void SelectLevelPanel::Play_Anim(int No) {
    // Keeps the index inside the four entries of kPageClips.
    if (No < 0 || No > 3 || !panelAnimation) return;
    panelAnimation->play(kPageClips[No]);
}

void SelectLevelPanel::ClickSound() {
    if (BGSound* s = BGSound::instance.get()) s->BTEffect();
}
