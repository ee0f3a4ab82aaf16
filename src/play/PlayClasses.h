#pragma once
// Registers the play scene's classes with BehaviourRegistry, so that scene and data files can
// name them: the track props (TrackProps.h), CarDrive, Game_Manager, Controls_Panel,
// Pause_Panel, DistanceCounter and PlayKeys, with the fields each reads from a file. (The ad
// manager and the audio holder, which the play scene holds too, are registered with the menus'
// classes.)
void register_play_classes();
