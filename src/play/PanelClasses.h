#pragma once
// Registers the in-play panels with BehaviourRegistry, so that the scene file can name them:
// LevelComplete_Panel, Crashed_Panel, FuelOver_Panel, TimeUp_Panel, RateUs_Panel,
// NoInternet_Panel, TryAgain_Panel, Congrats, and the play scene's ad routes PlayAdRoutes.
void register_panel_classes();
