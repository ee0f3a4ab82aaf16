#pragma once
// Steps every in-play panel shares: the click sound that starts each button handler, the
// leave-run steps run before another scene is loaded, the way home to the menus, asking for
// a rewarded video (or the no-internet notice), and the notices' place among the panels.
namespace InPlay {

// Plays the audio holder's button click; nothing when there is no holder.
void ClickSound();

// The leave-run steps: time scale 1, listener volume 1, and the audio listener moved from the
// chase camera back to the audio holder, which carries it into the next scene.
void LeaveRunSteps();

// Home from a panel whose leave-run steps have run: "RateClick" = 1, the ad manager (when it
// exists) leaves the play-area screen and is asked for an interstitial, then "Loading_Start"
// replaces the scene.
void GoHome();

// A video button: without network the play scene's no-internet notice opens; otherwise the ad
// manager's reward routes are set and a rewarded video is asked for (skipped when there is no
// ad manager).
void AskForVideo(bool earnCash, bool resumeTime);

// Whether one of the play scene's notices (no internet, try again, congrats) is open.
bool NoticeOpen();
// Closes the notices that are open, for a panel that is to be the only one on screen.
void CloseNotices();

}  // namespace InPlay
