// Keyboard and gamepad navigation of buttons: the first key shows the focus on the main button,
// arrows and Tab move it between reachable buttons only, Enter presses the focused one, and a
// tap hides it.
#include <gtest/gtest.h>

#include "UiScene.h"
#include "engine/runtime/ScriptedInput.h"
#include "frontend/ButtonFocus.h"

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

}  // namespace
