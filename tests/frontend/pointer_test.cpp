// Taps reach buttons the way they do on a phone: through the same layout that is drawn.
#include <gtest/gtest.h>

#include "UiScene.h"
#include "engine/runtime/ScriptedInput.h"
#include "frontend/AdOverlay.h"
#include "frontend/PointerSystem.h"
#include "frontend/UiLayout.h"
#include "platform/Animation.h"
#include "platform/Vehicle.h"

namespace {

using fe_test::screen_of;

// Each test plays a scripted finger into a live world, frame by frame, then reads the click
// counters and `pressed` flags, so a tap takes the whole path from input through layout to button
// handler. The screen size is global and outlasts a test, which is why SetUp sets it again before
// the scene is built.
class PointerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::set_size(1280, 720);
        world.set_input_source(&input);
        world.add_system(&pointer);
        scene = fe_test::build_ui_scene();
        world.frame(1.0f / 60);
    }
    // The overlay is static state shared by the whole process: left up by a test that failed
    // halfway, it would swallow the taps of the next one.
    void TearDown() override { frontend::AdOverlay::hide(); }
    // A finger down at `down` and up at `up` (screen pixels, y down), a frame each.
    void tap(Vec2 down, Vec2 up) {
        Touch t;
        t.finger_id = 3;
        // Touch positions count y from the bottom, the arguments from the top. On a 720-high
        // screen a tap at y = 325 becomes 395.
        t.position = {down.x, Screen::height() - down.y};
        input.held.touches = {t};
        world.frame(1.0f / 60);
        input.held.touches[0].position = {up.x, Screen::height() - up.y};
        // The lift needs its own frame, since a click depends on where the finger went down as
        // well as where it came up. The ended touch stays in the list until the next tap replaces
        // it.
        input.held.touches[0].phase = TouchPhase::Ended;
        world.frame(1.0f / 60);
    }
    // Systems and the input source outlive the world, which calls them while it shuts down.
    frontend::PointerSystem pointer;
    engine::ScriptedInput input;
    // Members are destroyed in reverse order, so declaring the world after `pointer` and `input`
    // makes it go first. Moved above them, it would shut down with dangling pointers to both.
    engine::World world;
    fe_test::UiScene scene;
};

TEST_F(PointerTest, ClickFiresOnlyWhenReleasedOverTheSameInteractableUncoveredButton) {
    struct Case {
        const char* what;
        Vec2 down, up;
        int play, locked, covered;
    };
    // The play button is 200 x 80 units around the centre, so {95, 35} lies 5 units inside its
    // corner and {300, 0} lies 200 units past its right edge.
    const Case cases[] = {
        {"tap on the button", screen_of({0, 0}), screen_of({0, 0}), 1, 0, 0},
        {"tap on its label, near the edge", screen_of({95, 35}), screen_of({95, 35}), 1, 0, 0},
        {"slide off before lifting", screen_of({0, 0}), screen_of({300, 0}), 0, 0, 0},
        {"press beside it, lift on it", screen_of({300, 0}), screen_of({0, 0}), 0, 0, 0},
        {"non-interactable button", screen_of({-400, -250}), screen_of({-400, -250}), 0, 0, 0},
        {"button under an image", screen_of({400, 250}), screen_of({400, 250}), 0, 0, 0},
    };
    for (const Case& c : cases) {
        *scene.play_clicks = *scene.locked_clicks = *scene.covered_clicks = 0;
        tap(c.down, c.up);
        EXPECT_EQ(*scene.play_clicks, c.play) << c.what;
        EXPECT_EQ(*scene.locked_clicks, c.locked) << c.what;
        EXPECT_EQ(*scene.covered_clicks, c.covered) << c.what;
        EXPECT_FALSE(scene.play->pressed) << c.what;
    }
}

TEST_F(PointerTest, PressedWhileHeldOverTheButtonAndInactiveButtonsAreNotHit) {
    // The middle of the screen has the same y counted from either end, so these positions need no
    // flip.
    Touch t;
    t.position = {640, 360};
    input.held.touches = {t};
    world.frame(1.0f / 60);
    EXPECT_TRUE(scene.play->pressed);
    input.held.touches[0].position = {1000, 360};
    input.held.touches[0].phase = TouchPhase::Moved;
    world.frame(1.0f / 60);
    EXPECT_FALSE(scene.play->pressed);  // slid off: shows released, would not click
    input.held.touches.clear();
    world.frame(1.0f / 60);

    scene.play->object().set_active(false);
    tap(screen_of({0, 0}), screen_of({0, 0}));
    // The counter is not reset in this test, so 0 covers both the finger that slid off and the tap
    // on the inactive button.
    EXPECT_EQ(*scene.play_clicks, 0);
}

TEST_F(PointerTest, LayoutFollowsCanvasScaleAndAnimationValues) {
    // Twice the reference size: every canvas unit is two pixels.
    Screen::set_size(2560, 1440);
    // At two pixels a unit the button reaches 200 pixels from the centre, so 190 hits. At the
    // reference scale it would reach only 100 and the tap would miss.
    tap({1280 + 190, 720}, {1280 + 190, 720});
    EXPECT_EQ(*scene.play_clicks, 1);
    // An animation that scales the button to half size moves its edge inward.
    auto& anim = scene.play->object().add_component<Animation>();
    AnimationClip clip;
    clip.name = "Shrink";
    clip.length = 1;
    // Two equal keys hold the scale at 0.5 for the whole clip, so the result does not depend on
    // which frame samples it.
    clip.curves.push_back({AnimProperty::Scale, {{0, 0.5f}, {1, 0.5f}}});
    anim.add_clip(clip);
    anim.play("Shrink");
    tap({1280 + 190, 720}, {1280 + 190, 720});
    // The count is still the 1 from before: at half scale the edge is 100 pixels from the centre,
    // so 190 misses and the next tap, at 90, hits.
    EXPECT_EQ(*scene.play_clicks, 1);
    tap({1280 + 90, 720}, {1280 + 90, 720});
    EXPECT_EQ(*scene.play_clicks, 2);
    Screen::set_size(1280, 720);

    frontend::UiLayout layout;
    layout.build(1280, 720);
    const frontend::UiElement* e = layout.find(&scene.play->object());
    ASSERT_NE(e, nullptr);
    auto k = e->corners();
    // Corner 0 is the lower left one. The 200 x 80 button at half scale is 100 x 40, which puts
    // the corner at (590, 380).
    EXPECT_NEAR(k[0].x, 640 - 50, 1e-3);  // 200 wide at half scale
    EXPECT_NEAR(k[0].y, 360 + 20, 1e-3);  // y down on screen
}

TEST_F(PointerTest, AdOverlaySwallowsTapsAndItsCloseButtonRunsTheCallback) {
    int closed = 0;
    frontend::AdOverlay::show(5, [&] { ++closed; });
    tap(screen_of({0, 0}), screen_of({0, 0}));
    EXPECT_EQ(*scene.play_clicks, 0);
    EXPECT_EQ(closed, 0);
    // The rectangle is in screen pixels with y down, the same space `tap` takes, so its centre can
    // be passed on unchanged.
    Rect r = frontend::AdOverlay::close_rect(1280, 720);
    Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
    tap(c, {c.x - 300, c.y});  // lifted elsewhere: not a click
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(frontend::AdOverlay::visible());
    tap(c, c);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(frontend::AdOverlay::visible());
    tap(screen_of({0, 0}), screen_of({0, 0}));
    EXPECT_EQ(*scene.play_clicks, 1);
}

// On 2560 x 720 the width ratio is 2 and the height ratio 1. Match 0 takes the first and match 1
// the second. Halfway the blend is geometric, 2^0.5 * 1^0.5 = 1.414, where a plain average would
// give 1.5.
TEST(CanvasScale, BlendsWidthAndHeightFits) {
    Canvas c;
    c.reference_resolution = {1280, 720};
    struct Case {
        int w, h;
        float match, scale;
    };
    const Case cases[] = {{1280, 720, 0.5f, 1},
                          {2560, 1440, 0.5f, 2},
                          {2560, 720, 0, 2},
                          {2560, 720, 1, 1},
                          {2560, 720, 0.5f, std::sqrt(2.0f)}};
    for (const Case& k : cases) {
        c.match_width_or_height = k.match;
        EXPECT_NEAR(frontend::UiLayout::canvas_scale(c, k.w, k.h), k.scale, 1e-4)
            << k.w << "x" << k.h << " match " << k.match;
    }
}

}  // namespace

namespace {

TEST(DrivingControlsInput, FingersHoldTheControlsOfTheCurrentMode) {
    frontend::PointerSystem pointer;
    engine::ScriptedInput input;
    engine::World world;
    world.set_input_source(&input);
    world.add_system(&pointer);
    Screen::set_size(1280, 720);
    auto& dc = SceneObject::create("Driving Controls").get()->add_component<DrivingControls>();
    // The settings are one shared instance, so the mode chosen here would carry over into later
    // tests. The last line puts it back, and it is reached even after a failure because only
    // EXPECT checks follow the mode change.
    VehicleSettings& vs = VehicleSettings::instance();
    vs.mobile_controller = MobileController::TouchScreen;
    world.run_frames(2);  // the front end gives the bare controls their buttons
    ASSERT_TRUE(dc.gas && dc.brake && dc.left && dc.right && dc.wheel);

    auto touch = [](int id, Vec2 screen, TouchPhase phase) {
        Touch t;
        t.finger_id = id;
        t.position = {screen.x, 720 - screen.y};
        t.phase = phase;
        return t;
    };
    // Gas and steer right at once, two fingers.
    input.held.touches = {touch(1, {1160, 590}, TouchPhase::Began),
                          touch(2, {270, 610}, TouchPhase::Began)};
    world.frame(1.0f / 60);
    EXPECT_TRUE(dc.gas->pressed);
    EXPECT_FLOAT_EQ(dc.gas->input, 1);
    EXPECT_TRUE(dc.right->pressed);
    EXPECT_FALSE(dc.left->pressed);
    EXPECT_FALSE(dc.brake->pressed);
    // Only the gas finger lifts. The steering finger's entry is left as it is, so each control has
    // to follow its own finger.
    input.held.touches[0].phase = TouchPhase::Ended;
    world.frame(1.0f / 60);
    EXPECT_FALSE(dc.gas->pressed);
    EXPECT_TRUE(dc.right->pressed);
    // A touch that vanishes without an Ended phase must release its control too.
    input.held.touches.clear();
    world.frame(1.0f / 60);
    EXPECT_FALSE(dc.right->pressed);

    // The wheel turns with the finger: clockwise on screen steers right; let go, it centres.
    vs.mobile_controller = MobileController::SteeringWheel;
    world.run_frames(2);
    input.held.touches = {touch(1, {190, 550 - 120}, TouchPhase::Began)};  // top of the wheel
    world.frame(1.0f / 60);
    EXPECT_TRUE(dc.wheel->pressed);
    // The wheel's centre is (190, 550). The finger goes from 120 pixels above it to 120 pixels
    // right of it, a clockwise turn of pi/2.
    input.held.touches[0] = touch(1, {190 + 120, 550}, TouchPhase::Moved);  // a quarter turn right
    world.frame(1.0f / 60);
    // The input is the turned angle in radians over 2.1, here 1.571 / 2.1 = 0.748, positive to the
    // right.
    EXPECT_NEAR(dc.wheel->input, (kPi / 2) / 2.1f, 1e-3);
    EXPECT_FALSE(dc.right->pressed) << "the arrows are hidden in this mode";
    input.held.touches.clear();
    world.frame(1.0f / 60);
    // One frame without the finger is enough: the input drops straight to 0 and does not ease
    // back.
    EXPECT_FLOAT_EQ(dc.wheel->input, 0);
    vs.mobile_controller = MobileController::TouchScreen;
}

}  // namespace
