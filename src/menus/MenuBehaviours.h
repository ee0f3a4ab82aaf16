#pragma once
// Registers the classes the menu scene's file names: the menu manager, the panels, the level
// buttons, the audio holder, the ad manager and the exit gate.
void register_menu_behaviours();
