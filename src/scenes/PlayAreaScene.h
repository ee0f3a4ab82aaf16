#pragma once
// The post-load step of the scene "PlayArea": what the scene file does not hold by hand but
// derives from the level files. For each of the 45 levels it builds the inactive checkpoint set
// (one trigger tagged "Waypoint" per entry of the level file's `checkpoints`, under the root
// "Checkpoints" as "Checkpoints/<n>") and reads the level's `reward`, and gives both to the
// Game_Manager. A level whose file is missing or does not load gets an empty set and reward 0, with
// a warning. A scene file without the "Game_Manager" or the "Checkpoints" root does not load.
#include <vector>

class SceneObject;

void build_play_area(const std::vector<SceneObject*>& roots);

// The post-load step of "Loading", the screen shown before the play scene: starts reading the
// level files' checkpoints and rewards and the templates the play scene copies in the
// background, so the play scene finds them read. Without the play scene's file, "Loading"
// does not load.
void read_level_infos_ahead(const std::vector<SceneObject*>& roots);

// The level files' checkpoints and rewards are read once per folder and kept; this forgets
// them (after the files being read), so the next load reads the files again (the first load
// of a run, for measuring).
void forget_level_infos();
