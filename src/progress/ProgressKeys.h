#pragma once
// The names under which the game saves its progress, and the first-run set-up of a new save.
// The constants are named after the key texts they hold.
#include <cstdint>
#include <string>

namespace ProgressKeys {
// Levels are numbered 1 to kLevelCount: the range of "Level", "Map_Unlock" and the level keys.
inline constexpr int kLevelCount = 45;
// The asset path of level n's track: "Maps/Level_<n>".
std::string LevelTrackPath(int n);

inline constexpr const char FirstTimeBusVeltrano[] = "FirstTimeBusVeltrano";
inline constexpr const char Veltrano_Bus_Total_Cash[] = "Veltrano_Bus_Total_Cash";
inline constexpr const char Veltrano_Bus_Total_Distance[] = "Veltrano_Bus_Total_Distance";
inline constexpr const char Veltrano_Bus_Distance[] = "Veltrano_Bus_Distance";
inline constexpr const char Mode[] = "Mode";
inline constexpr const char Level[] = "Level";
inline constexpr const char Map_Unlock[] = "Map_Unlock";
inline constexpr const char TargetTime[] = "TargetTime";
inline constexpr const char SelectedBus[] = "SelectedBus";
inline constexpr const char Controller[] = "Controller";
inline constexpr const char RateClick[] = "RateClick";
inline constexpr const char RateYes[] = "RateYes";
inline constexpr const char LevelRate[] = "LevelRate";
inline constexpr const char Scene[] = "Scene";
inline constexpr const char FacebookLike[] = "FacebookLike";
inline constexpr const char InstagramFollow[] = "InstagramFollow";
inline constexpr const char YoutubeSubscribe[] = "YoutubeSubscribe";
inline constexpr const char Google_Follow[] = "Google_Follow";
inline constexpr const char TwitterFollow[] = "TwitterFollow";

// What "FirstTimeBusVeltrano" holds once the first-run set-up has been done.
inline constexpr int32_t FirstTimeMarker = 123456;

// "Bus_<n>Lock": 1 once bus n is unlocked.
std::string BusLockKey(int n);
// "Mode_0_<n>_Star": the stars earned on level n.
std::string StarKey(int n);
// "LevelBestTime<n>": the best time of level n.
std::string BestTimeKey(int n);
}  // namespace ProgressKeys

namespace Progress {
// On a save that has not been set up ("FirstTimeBusVeltrano" reads 0) writes, in this order,
// "Map_Unlock" = 1, "Bus_0Lock" = 1, "FirstTimeBusVeltrano" = 123456 and
// "Veltrano_Bus_Total_Cash" = 0. On a save already set up it writes nothing.
// Returns true when it did the set-up.
bool RunFirstTimeSetup();
// Adds delta (negative to spend) to the coins and returns the new total. The sum saturates at
// the int32 limits instead of wrapping.
int32_t AddCash(int32_t delta);

// The kind of run "Mode" holds: 0 a level run, 1 an endless run. A stored value other than 0
// reads as endless, as every reader has always taken it.
enum class RunMode : int32_t { Level = 0, Endless = 1 };
RunMode StoredRunMode();
void StoreRunMode(RunMode mode);
}  // namespace Progress
