/*
 * Builds the numbered save keys and keeps the run mode, first-run state and coin total in
 * PrefStore, reading the store afresh on each call.
 */
#include "progress/ProgressKeys.h"

#include <algorithm>
#include <limits>

#include "platform/PrefStore.h"

namespace ProgressKeys {
// Saved values are found by this exact text, so changing it would lose existing unlocks; bus 3
// gives "Bus_3Lock".
std::string BusLockKey(int n) { return "Bus_" + std::to_string(n) + "Lock"; }
std::string StarKey(int n) { return "Mode_0_" + std::to_string(n) + "_Star"; }
std::string BestTimeKey(int n) { return "LevelBestTime" + std::to_string(n); }
std::string LevelTrackPath(int n) { return "Maps/Level_" + std::to_string(n); }
}  // namespace ProgressKeys

namespace Progress {

RunMode StoredRunMode() {
    return PrefStore::get_int(ProgressKeys::Mode) == 0 ? RunMode::Level : RunMode::Endless;
}

void StoreRunMode(RunMode mode) {
    PrefStore::set_int(ProgressKeys::Mode, static_cast<int32_t>(mode));
}

bool RunFirstTimeSetup() {
    // Any nonzero value counts as set up, not just the marker.
    if (PrefStore::get_int(ProgressKeys::FirstTimeBusVeltrano) != 0) return false;
    PrefStore::set_int(ProgressKeys::Map_Unlock, 1);
    PrefStore::set_int(ProgressKeys::BusLockKey(0), 1);
    PrefStore::set_int(ProgressKeys::FirstTimeBusVeltrano, ProgressKeys::FirstTimeMarker);
    PrefStore::set_int(ProgressKeys::Veltrano_Bus_Total_Cash, 0);
    return true;
}

int32_t AddCash(int32_t delta) {
    // Summing in 64 bits lets the clamp see the true result: 2147483647 plus 1 stays at
    // 2147483647.
    int64_t sum = int64_t{PrefStore::get_int(ProgressKeys::Veltrano_Bus_Total_Cash)} + delta;
    auto total = static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max()));
    PrefStore::set_int(ProgressKeys::Veltrano_Bus_Total_Cash, total);
    return total;
}

}  // namespace Progress
