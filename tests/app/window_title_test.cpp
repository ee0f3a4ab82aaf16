// The window's title through a run's pause: it says "paused" from the press of pause until
// Resume.
#include <gtest/gtest.h>

#include "app/WindowTitle.h"
#include "harness/GameTest.h"

namespace {

using game_test::GameTest;

// Finds the word anywhere in the title, so the exact wording of the paused title stays free; the
// running title is compared whole.
bool says_paused(const std::string& title) { return title.find("paused") != std::string::npos; }

class WindowTitle : public GameTest {
  protected:
    void start_level() {
        seed({{"Mode", 0}, {"Level", 1}, {"TargetTime", 90}, {"SelectedBus", 0}});
        load_scene("PlayArea");
        step();
    }
};

TEST_F(WindowTitle, SaysPausedWhileARunIsPaused) {
    start_level();
    EXPECT_EQ(app::window_title(false), "Bus Stunt");
    ASSERT_TRUE(click("Canvas/HUD/PauseButton"));
    // No frame runs between the click and this check, so the title has to change within the press
    // itself.
    EXPECT_TRUE(says_paused(app::window_title(false))) << "at the press";
    run_seconds(1.5f);
    EXPECT_TRUE(says_paused(app::window_title(false))) << "with time stopped";
    ASSERT_TRUE(click("Canvas/Pause_Panel/ResumeButton"));
    // Again no frame in between: a panel still on screen must not count as paused.
    EXPECT_EQ(app::window_title(false), "Bus Stunt") << "at Resume, while the panel closes";
    run_seconds(1);
    EXPECT_EQ(app::window_title(false), "Bus Stunt");
}

}  // namespace
