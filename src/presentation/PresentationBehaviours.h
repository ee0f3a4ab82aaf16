#pragma once
// Registers the menu animation and camera behaviours under their class names for scene files.
void register_presentation_behaviours();
