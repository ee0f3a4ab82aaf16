#pragma once
// The short notice of a button whose page has no address (the shipped settings name none, so
// a store or social button would otherwise do nothing): the loaded scene's try-again notice,
// opened with other words. Its own words come back before it next tells of a missing video.
class Behaviour;

namespace PageNotice {
inline constexpr const char* kTitle = "NOT AVAILABLE";
inline constexpr const char* kMessage = "This page is not available.";

// Opens the try-again notice of the scene that is loaded (the menus or the play scene) with the
// words above; nothing when that scene has none.
void show_unavailable();
// Puts back the words `notice` has in its scene, if show_unavailable() replaced them.
void restore(Behaviour* notice);
}  // namespace PageNotice
