#include "loading/LoadingScreen.h"

#include "platform/HostOs.h"
#include "platform/Log.h"
#include "platform/Scenes.h"

void LoadingScreen::declare_operations(OperationsOf<LoadingScreen>& ops) {
    ops.sequence("LoadingTextAnim", &LoadingScreen::LoadingTextAnim);
}

Sequence LoadingScreen::LoadingTextAnim() {
    loadingText->text = kLabel;
    for (int dots = 0; dots < kDots; ++dots) {
        loadingText->text += ".";
        co_await wait_seconds(kDotSeconds);
    }
    // The new animation sets the label and its first dot at once, so the empty label is never
    // drawn.
    loadingText->text.clear();
    start_sequence("LoadingTextAnim");
}

Sequence LoadingScreen::ShowThenLoad(std::string next) {
    start_sequence("LoadingTextAnim");
    co_await wait_seconds(timeToLoadScene);
    if (!Scenes::exists(next)) {
        // Nothing to go on to (the scene is not part of this build): end the program cleanly
        // rather than show the label for ever.
        Log::info("The scene \"" + next + "\" does not exist in this build; the game ends here.");
        Os::host().quit();
        co_return;
    }
    Scenes::load_in_background(next);
}
