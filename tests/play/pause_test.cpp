// The pause of a run on the real "PlayArea": the pause button and the pause panel pressed in
// quick turns, the P and Escape keys that toggle it, and what a notice over the run does to them.
#include "engine/runtime/ScriptedInput.h"
#include "play/PanelRun.h"

namespace {

using game_test::PanelRun;

constexpr const char* kPauseButton = "Canvas/HUD/PauseButton";
constexpr const char* kResumeButton = "Canvas/Pause_Panel/ResumeButton";

class Pause : public PanelRun {
  protected:
    Pause() { world.set_input_source(&keys); }
    ~Pause() override { world.set_input_source(nullptr); }

    // A key pressed for one frame, then released.
    void tap(Key key) {
        keys.press(key);
        step();
        keys.release(key);
        step();
    }
    // Paused for good: the panel open and staying, time stopped, the countdown standing.
    void expect_paused(const char* when) {
        SCOPED_TRACE(when);
        run_seconds(1.5f);  // past the pause button's delayed stop and any closing clip
        EXPECT_TRUE(open("Pause_Panel"));
        EXPECT_FLOAT_EQ(Time::time_scale(), 0);
        const float left = hud().timerCounter;
        step(120);
        EXPECT_TRUE(open("Pause_Panel"));
        EXPECT_FLOAT_EQ(hud().timerCounter, left);
    }
    // Running for good: the panel gone, time and the countdown going on, sound back.
    void expect_running(const char* when) {
        SCOPED_TRACE(when);
        run_seconds(0.5f);  // past the closing clip
        const float left = hud().timerCounter;
        run_seconds(2);
        EXPECT_FALSE(open("Pause_Panel"));
        EXPECT_FLOAT_EQ(Time::time_scale(), 1);
        EXPECT_LT(hud().timerCounter, left);
        EXPECT_FLOAT_EQ(AudioSettings::listener_volume(), 1);
    }

    engine::ScriptedInput keys;
};

// Pause, Resume, and Pause again while the panel's closing clip (0.3 s) still plays: the panel
// stays open and time stops under it, whether the first Resume came before or after the stop.
TEST_F(Pause, PausingAgainWithinTheClosingClipKeepsThePanelOpen) {
    for (float first_resume_after : {1.2f, 0.5f}) {
        SCOPED_TRACE(first_resume_after);
        start_level(1, 360);
        ASSERT_TRUE(click(kPauseButton));
        run_seconds(first_resume_after);
        ASSERT_TRUE(click(kResumeButton));
        run_seconds(0.1f);
        ASSERT_TRUE(click(kPauseButton));
        expect_paused("paused again");
        ASSERT_TRUE(click(kResumeButton));
        expect_running("resumed");
    }
}

// However the pause panel goes away, the stop of time asked for by the pause button does not
// fall due after it.
TEST_F(Pause, TimeNeverStopsWithThePausePanelClosed) {
    start_level(1, 360);
    ASSERT_TRUE(click(kPauseButton));
    run_seconds(0.5f);
    object_at("Canvas/Pause_Panel")->set_active(false);  // taken away by other code
    run_seconds(2);
    EXPECT_FLOAT_EQ(Time::time_scale(), 1);
}

// P (a pad's Start) and Escape (the back key) each toggle the pause, also in quick turns.
TEST_F(Pause, PAndEscapeToggleThePause) {
    for (Key key : {Key::P, Key::Escape}) {
        SCOPED_TRACE(key == Key::P ? "P" : "Escape");
        start_level(1, 360);
        tap(key);
        EXPECT_EQ(AudioSettings::listener_volume(), 0.0f) << "muted at once";
        expect_paused("first press");
        tap(key);
        expect_running("second press");
        // Three presses in a row: pause, resume, and pause again during the closing clip.
        tap(key);
        tap(key);
        tap(key);
        expect_paused("three quick presses");
        tap(key);
        expect_running("fourth press");
    }
}

// A notice over a running run (the congratulation after a crash video) covers the HUD: neither
// key pauses beneath it; once it is closed they pause again.
TEST_F(Pause, NoKeyPausesUnderANotice) {
    start_level(1, 360);
    crash().BusCrashed();
    run_seconds(0.3f);
    watch_video("Canvas/Crashed_Panel/Window/WatchVideo");
    ASSERT_TRUE(open("Congrats"));
    ASSERT_FALSE(gm().gameOver);
    for (Key key : {Key::P, Key::Escape}) {
        tap(key);
        run_seconds(1.5f);
        EXPECT_FALSE(open("Pause_Panel"));
        EXPECT_FLOAT_EQ(Time::time_scale(), 1);
        EXPECT_FLOAT_EQ(AudioSettings::listener_volume(), 1);
    }
    ASSERT_TRUE(click("Canvas/Congrats/Window/Back"));
    run_seconds(0.5f);
    tap(Key::P);
    expect_paused("after the notice");
    tap(Key::P);
    expect_running("resumed");
}

}  // namespace
