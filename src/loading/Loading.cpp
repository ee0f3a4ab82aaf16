/*
 * Stores the chosen level's target time first and only then starts the sequence that shows the
 * label and loads "PlayArea".
 */
#include "loading/Loading.h"

#include "platform/PrefStore.h"
#include "progress/ProgressKeys.h"

void Loading::declare_operations(OperationsOf<Loading>& ops) {
    ops.inherit<LoadingScreen>().operation("SetTargetTime", &Loading::SetTargetTime);
}

void Loading::on_begin() {
    SetTargetTime();
    start_sequence("ShowThenLoad", ShowThenLoad("PlayArea"));
}

void Loading::SetTargetTime() {
    const int level = PrefStore::get_int(ProgressKeys::Level);
    // Levels count from 1: level 45 reads index 44, the last entry.
    if (level < 1 || level > ProgressKeys::kLevelCount)
        return;  // an endless run, or no level chosen yet
    PrefStore::set_int(ProgressKeys::TargetTime, kTargetTimes[level - 1]);
}
