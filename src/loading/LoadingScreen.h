#pragma once
// What the two loading scenes share: an animated "LOADING" label and a fixed wait before the
// next scene starts loading in the background.
#include <string>

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

class LoadingScreen : public Behaviour {
    DECLARE_OPERATIONS(LoadingScreen)

  public:
    static constexpr float kDotSeconds = 0.5f;
    static constexpr int kDots = 3;
    static constexpr const char* kLabel = "LOADING";

    Ref<Text> loadingText;

    // The label shows "LOADING" with one, two and three dots, 0.5 s each, then starts itself
    // anew, for as long as the scene lasts.
    Sequence LoadingTextAnim();

  protected:
    // Starts the label, waits timeToLoadScene seconds of game time, then loads `next` in the
    // background. Without a scene of that name the program ends, saying so.
    Sequence ShowThenLoad(std::string next);

  private:
    float timeToLoadScene = 3;
};
