#include "menus/LevelScript.h"

void LevelScript::declare_operations(OperationsOf<LevelScript>& ops) {
    ops.operation("UpdateStar", &LevelScript::UpdateStar);
}

void LevelScript::UpdateStar(int temp) {
    if (starTexture.size() < 2) return;
    // Never past the star images the button has, whatever count the store holds.
    for (int i = 0; i < temp && i < static_cast<int>(stars.size()); ++i)
        if (RawImage* star = stars[i].get()) star->texture = starTexture[1];
}
