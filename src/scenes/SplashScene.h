#pragma once
// The post-load step of the menu scene "Splash". The file holds the panels, their buttons, the
// audio holder, the ad manager, the showcase stage and its camera; this step adds what follows
// from other data: the 45 level buttons on the list's three pages, one showcase bus with its
// price for every bus file, and the pictures the panels use.
#include <string>
#include <vector>

class SceneObject;

namespace splash_scene {
inline constexpr int kLevelsPerPage = 15;
// The price in coins of bus n: the scene's price list, then 2,500 more for each further bus.
int bus_price(int bus);
// The bus files of the assets folder: Bus_0, Bus_1, ... up to the first number missing.
int bus_count(const std::string& assets_root);
void post_load(const std::vector<SceneObject*>& roots);
}  // namespace splash_scene
