#pragma once
// The scene "Loading_Start": shows the loading label for 3 s, then loads the menus ("Splash")
// in the background.
#include "loading/LoadingScreen.h"

class Loading_Start : public LoadingScreen {
    DECLARE_OPERATIONS(Loading_Start)

  public:
    void on_begin() override;
};
