// Scenario scripts run headless against a small UI scene.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "app/ScenarioRunner.h"
#include "engine/adsim/SimulatedMediator.h"
#include "frontend/AdOverlay.h"
#include "frontend/KeyActions.h"
#include "frontend/PointerSystem.h"
#include "frontend/UiScene.h"
#include "platform/AdMediator.h"
#include "platform/Input.h"
#include "platform/PrefStore.h"
#include "platform/Time.h"
#include "platform/Ui.h"

namespace {

// Counts W presses and sums the first finger's movement.
class InputProbe : public Behaviour {
  public:
    int w_presses = 0;
    Vec2 dragged{};
    void on_update() override {
        // Adds at most one per frame, so a tap that gives exactly 1 was seen in a single frame.
        if (Input::key_down(Key::W)) ++w_presses;
        // Summing the movement of each frame gives the whole drag, however many frames it was
        // split into. Frames with no finger or with several add nothing.
        if (Input::touch_count() == 1) dragged = dragged + Input::touch(0).delta_position;
    }
};

class ScenarioTest : public ::testing::Test {
  protected:
    // The input source, the pointer system and both scenes are in place before "UiTest" loads.
    // Loading it runs the builder, which fills `scene` and `probe`, so tests can use both from
    // their first line.
    void SetUp() override {
        PrefStore::reset_in_memory();
        Screen::set_size(1280, 720);
        world.set_input_source(&input);
        world.add_system(&pointer);
        world.register_scene("UiTest", [this] {
            scene = fe_test::build_ui_scene();
            probe = &SceneObject::create("Probe").get()->add_component<InputProbe>();
        });
        world.register_scene("Empty", [] {});
        world.load_now("UiTest");
    }
    // Runs one script with a new runner and emptied output, and returns the runner's status. The
    // world is kept, so objects, stored values and click counts carry over between calls in one
    // test.
    int run(const std::string& script) {
        out.str("");
        err.str("");
        app::ScenarioRunner runner(world, input, driver, out, err);
        runner.load_text(script);
        return runner.run();
    }
    // The order of these members matters. The world is given pointers to `pointer` and `input`,
    // which are declared first and so outlive it, and `driver` needs a world that already exists.
    frontend::PointerSystem pointer;
    engine::ScriptedInput input;
    engine::World world;
    app::HeadlessDriver driver{world};
    fe_test::UiScene scene;
    InputProbe* probe = nullptr;
    std::ostringstream out, err;
};

TEST_F(ScenarioTest, RunsCommandsAndPrintsNameValueLines) {
    int status = run(R"(# taps go through the same hit testing as a finger
frames 1
click Canvas/Play
set int Veltrano_Bus_Total_Cash 140
set float Best 12.5
print int Veltrano_Bus_Total_Cash
print float Best
print int Never_Written
print text Canvas/Play/Label
print active Canvas/Play
print interactable Canvas/Locked
print scene
print timescale
print pos Canvas/Play
key tap W
drag 120 -40 0.5
wait 0.5
)");
    EXPECT_EQ(status, 0) << err.str();
    // A key that was never written prints as 0 and is no error. The comment line at the top of the
    // script prints nothing.
    EXPECT_EQ(out.str(),
              "int Veltrano_Bus_Total_Cash=140\n"
              "float Best=12.5\n"
              "int Never_Written=0\n"
              "text Canvas/Play/Label=Play\n"
              "active Canvas/Play=true\n"
              "interactable Canvas/Locked=false\n"
              "scene=UiTest\n"
              "timescale=1\n"
              "pos Canvas/Play=(0.00,0.00,0.00)\n");
    EXPECT_EQ(*scene.play_clicks, 1);
    EXPECT_EQ(probe->w_presses, 1);
    // The drag is spread over half a second, and its steps must add up to the full distance
    // without rounding drift.
    EXPECT_NEAR(probe->dragged.x, 120, 1e-3);
    EXPECT_NEAR(probe->dragged.y, -40, 1e-3);
}

TEST_F(ScenarioTest, WaitsInGameTimeAndLoadsScenes) {
    double t0 = Time::time();
    // The last line asks for an object of the scene just left, so the script ends with status 2
    // although the lines before it worked.
    EXPECT_EQ(run("wait 1.5\nload Empty\nprint scene\nprint active Canvas\n"), 2);
    // The wait takes 90 frames of 1/60 s and the script one more frame besides, about 1.5167 s in
    // all.
    EXPECT_NEAR(Time::time() - t0, 1.5 + 1.0 / 60, 1e-3);
    EXPECT_EQ(out.str(), "scene=Empty\n");
    EXPECT_EQ(err.str(), "script:4: no object at \"Canvas\"\n");
}

// Each bad line is placed third in a four-line script. Output, frame count and error text together
// show whether the mistake was found while reading the script or only on reaching the line.
TEST_F(ScenarioTest, BadLinesStopTheScriptWithTheirLineNumber) {
    struct Case {
        const char* line;
        const char* message;
        bool before_running;  // found when the script is read, before its first line runs
    };
    // The first group is wrong in its wording or numbers alone, so no line runs. The second is
    // well formed and fails only against the scene or the driver. The frame and wait counts lie
    // just past an hour: 216000 frames at 60 a second is 3600 s.
    const Case cases[] = {
        {"jump 3", "unknown command \"jump\"", true},
        {"frames", "expected \"frames N\"", true},
        {"frames -2", "bad frame count \"-2\"", true},
        {"frames 216001", "frames \"216001\" is too many", true},
        {"wait soon", "bad number of seconds \"soon\"", true},
        {"wait 3601", "wait \"3601\" is too long", true},
        {"wait 1e30", "wait \"1e30\" is too long", true},
        {"drag 10 10 601", "drag of \"601\" seconds is too long", true},
        {"drag 1e9 0 1", "drag distance too large", true},
        {"key press W", "expected \"key down\", \"key up\" or \"key tap\"", true},
        {"key down Banana", "unknown key \"Banana\"", true},
        {"set int Coins lots", "bad integer \"lots\"", true},
        {"print colour Canvas", "cannot print \"colour\"", true},
        {"realtime maybe", "expected \"realtime on\" or \"realtime off\"", true},
        {"autopilot maybe", "expected \"autopilot on\" or \"autopilot off\"", true},
        {"print picture", "expected \"print text|active|interactable|pos|picture PATH\"", true},
        {"click \"Canvas/Play", "a quote is not closed", true},
        {"screenshot shot.bmp", "a screenshot is a PNG", true},
        {"click Canvas/Nope", "no object at \"Canvas/Nope\"", false},
        {"click Canvas/Cover", "\"Canvas/Cover\" is not a button", false},
        {"load Nowhere", "no scene named \"Nowhere\"", false},
        {"print text Canvas", "\"Canvas\" has no text label", false},
        {"print picture Canvas", "\"Canvas\" has no image", false},
        {"autopilot on", "there is no level run to drive", false},
        {"autopilot off", "the bus has no autopilot to take off", false},
        {"screenshot shot.png", "screenshot needs a window", false},
    };
    for (const Case& c : cases) {
        // The counts are made signed so that their difference can be compared with plain integers.
        auto frames_before = static_cast<int64_t>(Time::frame_count());
        int status = run(std::string("print int A\nframes 1\n") + c.line + "\nprint int B\n");
        EXPECT_EQ(status, 2) << c.line;
        EXPECT_EQ(out.str(), c.before_running ? "" : "int A=0\n")
            << c.line << (c.before_running ? ": nothing ran" : ": lines before it ran, none after");
        // The one frame is the script's own "frames 1"; a line that fails when reached must not
        // use up another.
        EXPECT_EQ(static_cast<int64_t>(Time::frame_count()) - frames_before,
                  c.before_running ? 0 : 1)
            << c.line;
        // rfind from position 0 tests for a prefix, so the runner may add detail after the
        // expected message.
        EXPECT_EQ(err.str().rfind(std::string("script:3: ") + c.message, 0), 0u)
            << c.line << " gave: " << err.str();
    }
}

TEST_F(ScenarioTest, QuotedWordsNameObjectsWithBlanks) {
    SceneObject::create("Main Camera").get()->transform().set_position({1, 2, 3});
    SceneObject::create("Say \"hi\"");
    // A # after the closing quote starts a comment, while one inside quotes belongs to the name. A
    // backslash keeps a quote mark inside a quoted word.
    EXPECT_EQ(run("print pos \"Main Camera\"   # the camera\n"
                  "print active \"Say \\\"hi\\\"\"\n"
                  "print int \"a # b\"\n"),
              0)
        << err.str();
    // Names are printed without their quotes and backslashes.
    EXPECT_EQ(out.str(),
              "pos Main Camera=(1.00,2.00,3.00)\n"
              "active Say \"hi\"=true\n"
              "int a # b=0\n");
}

TEST_F(ScenarioTest, FrameAndTimeLimitsBoundTheScript) {
    // In each case one limit is 0, which switches it off, so the message can only come from the
    // other.
    struct Case {
        int frames;
        float seconds;
        const char* message;
    } cases[] = {
        {30, 0, "script:2: stopped at the --frames limit (30)"},
        {0, 0.25f, "script:2: stopped at the --seconds limit (0.25)"},
    };
    for (const Case& c : cases) {
        auto frames_before = static_cast<int64_t>(Time::frame_count());
        out.str("");
        err.str("");
        app::ScenarioRunner runner(world, input, driver, out, err);
        runner.set_limits(c.frames, c.seconds);
        runner.load_text("frames 10\nwait 3000\nprint int A\n");
        // Reaching a limit gives status 1, which tells it apart from a script error with status 2.
        EXPECT_EQ(runner.run(), 1) << c.message;
        EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
        EXPECT_EQ(out.str(), "");
        // Allows one frame beyond the larger limit of 30.
        EXPECT_LE(static_cast<int64_t>(Time::frame_count()) - frames_before, 31) << c.message;
    }
}

TEST_F(ScenarioTest, AWaitOrHoldThatGameTimeCannotEndStopsInsteadOfHanging) {
    // At scale 0 frames still run but game time stands still, so neither line could ever reach its
    // end.
    world.set_time_scale(0);
    for (const char* line : {"wait 1", "hold Canvas/Play 1"}) {
        auto frames_before = static_cast<int64_t>(Time::frame_count());
        out.str("");
        err.str("");
        app::ScenarioRunner runner(world, input, driver, out, err);
        // The frame limit only keeps a hold that never ends from hanging the test; the
        // --seconds limit counts game time, which does not pass.
        runner.set_limits(5000, 10);
        runner.load_text(std::string(line) + "\n");
        EXPECT_EQ(runner.run(), 2) << line;
        EXPECT_NE(err.str().find("script:1: game time has stopped"), std::string::npos)
            << line << ": " << err.str();
        // Far below the limit of 5000, so the runner noticed the stopped time itself and was not
        // cut off by the frame limit.
        EXPECT_LT(static_cast<int64_t>(Time::frame_count()) - frames_before, 700) << line;
    }
    EXPECT_EQ(*scene.play_clicks, 0) << "a hold given up on is no click";
    world.set_time_scale(1);
}

// A click or hold reaches only what a player could press at that moment; anything else stops
// the script with the path and the reason, and nothing is pressed.
TEST_F(ScenarioTest, AClickOnWhatAPlayerCannotPressIsAScriptError) {
    Transform& canvas = scene.play->object().parent()->transform();
    auto off_clicks = std::make_shared<int>(0), inside_clicks = std::make_shared<int>(0);
    // 1280 x 720 screen: the button's centre lands at (2260, 238), right of the screen.
    fe_test::add_button(canvas, "Offscreen", {1620, 122}, {1, 1, 1, 1}, off_clicks);
    SceneObject* panel = SceneObject::create("Panel", &canvas).get();
    fe_test::add_rect(*panel, {0, 0}, {400, 300});
    fe_test::add_button(panel->transform(), "Inside", {0, 100}, {1, 1, 1, 1}, inside_clicks);
    // Only the panel is switched off. The button inside stays active itself and is hidden through
    // its parent, which the click has to notice.
    panel->set_active(false);

    AdSimulationSettings ad_settings;
    ad_settings.rewarded_available_after = 0;
    engine::HeadlessAdPresenter presenter;
    engine::SimulatedMediator ads(ad_settings, "id", presenter);
    world.add_system(&ads);
    ads.initialise("00000000");
    world.run_frames(2);
    // Without an ad ready to show, the last case below would have nothing covering the button and
    // would fail for the wrong reason.
    ASSERT_TRUE(ads.is_rewarded_video_available());

    // `before` and `after` do nothing unless a case sets them; the ad cases use them to put
    // something over the button and clear it again.
    struct Case {
        const char* line;
        const char* message;
        std::function<void()> before = [] {}, after = [] {};
    };
    // Canvas positions count from the middle of the screen with y upwards, while the messages give
    // screen points: "Offscreen" is at x 640 + 1620 = 2260 and y 360 - 122 = 238.
    const Case cases[] = {
        {"click Canvas/Locked", "\"Canvas/Locked\" is not interactable"},
        {"hold Canvas/Locked 1", "\"Canvas/Locked\" is not interactable"},
        {"click Canvas/Covered",
         "\"Canvas/Covered\" is covered by \"Canvas/Cover\" at (1040.00, 110.00)"},
        {"click Canvas/Offscreen",
         "\"Canvas/Offscreen\" is off screen: its centre is at (2260.00, 238.00), outside the "
         "1280x720 screen"},
        {"click Canvas/Panel/Inside", "\"Canvas/Panel/Inside\" is hidden (inactive)"},
        {"click Canvas/Play", "\"Canvas/Play\" is covered by a full-screen ad",
         [] { frontend::AdOverlay::show(5, nullptr); }, [] { frontend::AdOverlay::hide(); }},
        {"click Canvas/Play", "\"Canvas/Play\" is covered by a full-screen ad",
         [&] {
             Ads::set_mediator(&ads);
             ads.show_rewarded_video();
         },
         [] { Ads::set_mediator(nullptr); }},
    };
    for (const Case& c : cases) {
        c.before();
        int status = run(std::string("frames 1\n") + c.line + "\nprint int A\n");
        // Clears up before the checks, so one case's ad cannot cover the button in the next.
        c.after();
        EXPECT_EQ(status, 2) << c.line;
        EXPECT_EQ(err.str().rfind(std::string("script:2: ") + c.message, 0), 0u)
            << c.line << " gave: " << err.str();
        EXPECT_EQ(out.str(), "") << c.line << ": the script stops there";
    }
    // `ads` is local to this test while the world belongs to the fixture and lives longer, so it
    // has to be taken out here.
    world.remove_system(&ads);
    // Counted over all cases together: no attempt may have got as far as a delivered click,
    // whatever the button's own counter says.
    EXPECT_EQ(pointer.clicks_delivered(), 0);
    EXPECT_EQ(*scene.play_clicks + *scene.locked_clicks + *scene.covered_clicks + *off_clicks +
                  *inside_clicks,
              0);
}

}  // namespace

TEST_F(ScenarioTest, PictureNamesWhatAnImageShowsAndNoneWhenItIsNotDrawn) {
    // Three objects share this texture, so any difference in what they print comes from being
    // enabled or active and not from the picture.
    auto texture = std::make_shared<Texture>();
    texture->source = "menu:star-full";
    SceneObject* shown = SceneObject::create("Shown").get();
    shown->add_component<RawImage>().texture = texture;
    SceneObject* off = SceneObject::create("Off").get();
    auto& off_image = off->add_component<RawImage>();
    off_image.texture = texture;
    off_image.enabled = false;
    SceneObject* hidden = SceneObject::create("Hidden").get();
    hidden->add_component<RawImage>().texture = texture;
    hidden->set_active(false);
    // An image component with no texture set. It prints "none", whereas an object without any
    // image component is a script error.
    SceneObject::create("Bare").get()->add_component<Image>();
    // Status 0 shows that "none" is an ordinary answer and does not stop the script.
    EXPECT_EQ(
        run("print picture Shown\nprint picture Off\nprint picture Hidden\nprint picture Bare\n"),
        0)
        << err.str();
    EXPECT_EQ(out.str(),
              "picture Shown=menu:star-full\npicture Off=none\npicture Hidden=none\n"
              "picture Bare=none\n");
}
