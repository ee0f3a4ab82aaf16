// Keyboard and gamepad navigation of buttons: the first key shows the focus on the main button,
// arrows and Tab move it between reachable buttons only, Enter presses the focused one, and a
// tap hides it. Under a full-screen ad the keys reach only the ad.
#include <gtest/gtest.h>

#include "UiScene.h"
#include "engine/runtime/ScriptedInput.h"
#include "frontend/AdOverlay.h"
#include "frontend/ButtonFocus.h"
#include "frontend/WindowAdPresenter.h"

namespace {

class ButtonFocusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::set_size(1280, 720);
        world.set_input_source(&input);
        world.add_system(&focus);
        scene = fe_test::build_ui_scene();
        Transform& canvas = scene.play->object().parent()->transform();
        left = &fe_test::add_button(canvas, "Left", {-400, 0}, {1, 1, 1, 1}, left_clicks);
        right = &fe_test::add_button(canvas, "Right", {400, 0}, {1, 1, 1, 1}, right_clicks);
        // The main action is the largest button.
        scene.play->object().get_component<RectTransform>()->size_delta = {260, 100};
        world.frame(1.0f / 60);
    }
    void tap_key(Key k, bool shift = false) {
        input.held.key[static_cast<int>(Key::LeftShift)] = shift;
        input.press(k);
        world.frame(1.0f / 60);
        input.release(k);
        input.held.key[static_cast<int>(Key::LeftShift)] = false;
        world.frame(1.0f / 60);
    }
    frontend::ButtonFocus focus;
    engine::ScriptedInput input;
    engine::World world;
    fe_test::UiScene scene;
    Button* left = nullptr;
    Button* right = nullptr;
    std::shared_ptr<int> left_clicks = std::make_shared<int>(0);
    std::shared_ptr<int> right_clicks = std::make_shared<int>(0);
};

TEST_F(ButtonFocusTest, ArrowsTabAndEnterReachOnlyButtonsATapCouldPress) {
    EXPECT_EQ(frontend::ButtonFocus::focused(), nullptr);
    tap_key(Key::Down);
    EXPECT_EQ(frontend::ButtonFocus::focused(), scene.play) << "the first key shows the focus";
    EXPECT_EQ(*scene.play_clicks, 0);

    tap_key(Key::Right);
    EXPECT_EQ(frontend::ButtonFocus::focused(), right);
    tap_key(Key::Up);  // the covered button above is not reachable: nothing there
    EXPECT_EQ(frontend::ButtonFocus::focused(), right);
    tap_key(Key::Left);
    tap_key(Key::Left);
    EXPECT_EQ(frontend::ButtonFocus::focused(), left);
    tap_key(Key::Down);  // the locked button below is not interactable
    EXPECT_EQ(frontend::ButtonFocus::focused(), left);

    tap_key(Key::Return);
    EXPECT_EQ(*left_clicks, 1);

    // Tab: reading order, round the end; Shift+Tab back.
    tap_key(Key::Tab);
    EXPECT_EQ(frontend::ButtonFocus::focused(), scene.play);
    tap_key(Key::Tab);
    tap_key(Key::Tab);
    EXPECT_EQ(frontend::ButtonFocus::focused(), left);
    tap_key(Key::Tab, true);
    EXPECT_EQ(frontend::ButtonFocus::focused(), right);

    // A tap hides the focus.
    Touch t;
    t.position = {10, 10};
    input.held.touches = {t};
    world.frame(1.0f / 60);
    EXPECT_EQ(frontend::ButtonFocus::focused(), nullptr);
}

// A rewarded video over the screen: no key reaches the buttons beneath, nor the game (the back
// key among them); Enter presses the ad's close button, which closes it once it may be closed.
TEST_F(ButtonFocusTest, UnderAFullScreenAdKeysReachOnlyTheAd) {
    tap_key(Key::Down);
    ASSERT_EQ(frontend::ButtonFocus::focused(), scene.play);
    frontend::WindowAdPresenter presenter;
    int closed = 0;
    presenter.show_full_screen(engine::AdPresenter::Kind::RewardedVideo, 5, [&] { ++closed; });
    world.frame(1.0f / 60);
    EXPECT_EQ(frontend::ButtonFocus::focused(), nullptr) << "the ad takes the focus away";
    for (Key k : {Key::Return, Key::Tab, Key::Down, Key::Right}) tap_key(k);
    EXPECT_EQ(*scene.play_clicks + *left_clicks + *right_clicks, 0);
    EXPECT_EQ(frontend::ButtonFocus::focused(), nullptr);
    EXPECT_TRUE(frontend::AdOverlay::visible()) << "Enter before the countdown ends closes nothing";
    EXPECT_EQ(closed, 0);

    // Held keys are taken from the frame's input before the game reads it; the window's own
    // keys are not.
    input.held.key[static_cast<int>(Key::Escape)] = true;
    input.held.key[static_cast<int>(Key::F3)] = true;
    world.frame(1.0f / 60);
    EXPECT_FALSE(Input::key(Key::Escape));
    EXPECT_TRUE(Input::key(Key::F3));
    input.held.key[static_cast<int>(Key::Escape)] = false;
    input.held.key[static_cast<int>(Key::F3)] = false;

    frontend::AdOverlay::set_seconds_left(0);
    tap_key(Key::Return);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(frontend::AdOverlay::visible());
    EXPECT_EQ(*scene.play_clicks, 0) << "the Enter that closed the ad pressed nothing else";

    // The ad gone, the keys work again.
    tap_key(Key::Down);
    tap_key(Key::Return);
    EXPECT_EQ(*scene.play_clicks, 1);
}

}  // namespace
