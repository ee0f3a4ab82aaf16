// Checked references, listeners tied to their owner, and per-class operations and sequences.
#include <gtest/gtest.h>

#include "engine/runtime/World.h"
#include "platform/Audio.h"
#include "platform/Globals.h"
#include "platform/Log.h"
#include "platform/Ref.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"

namespace {

// Exercises what happens to references, button bindings and by-name calls once their target or
// owner is destroyed. Panel records its calls as strings, and its operation table lets buttons,
// delayed calls and named sequences reach its methods by name; TimedPanel extends that table. Refs
// supplies a world, a log capture and a Text; Bindings adds a panel and a button to it,
// ClosedPanel an inactive panel. Destruction takes effect at the end of a frame, so the tests call
// destroy, run a frame and only then look.
class Panel : public Behaviour {
    DECLARE_OPERATIONS(Panel)

  public:
    Ref<Text> label;
    std::vector<std::string> calls;
    void Close() { calls.push_back("Close"); }
    void SetLevel(int n) { calls.push_back("SetLevel " + std::to_string(n)); }
    void Scale(float f) { calls.push_back("Scale " + std::to_string(f)); }
    void Show() {
        label->text = "shown";  // throws when the label is gone: the rest is skipped
        calls.push_back("Show");
    }
    // The first "blink" is recorded before the first wait, so a started sequence leaves a trace
    // without a frame being run.
    Sequence Blink(int times) {
        for (int i = 0; i < times; ++i) {
            calls.push_back("blink");
            co_await next_frame();
        }
    }
    void on_update() override { Show(); }
};
// These strings are the keys used by on_click, invoke_later and start_sequence. Blink is entered
// as a sequence, a separate kind of entry with its own "No timed sequence named" message.
void Panel::declare_operations(OperationsOf<Panel>& ops) {
    ops.operation("Close", &Panel::Close)
        .operation("SetLevel", &Panel::SetLevel)
        .operation("Scale", &Panel::Scale)
        .operation("Show", &Panel::Show)
        .sequence("Blink", &Panel::Blink);
}

// A class that takes over its base's table and adds to it.
class TimedPanel : public Panel {
    DECLARE_OPERATIONS(TimedPanel)

  public:
    void Pause() { calls.push_back("Pause"); }
};
void TimedPanel::declare_operations(OperationsOf<TimedPanel>& ops) {
    // Through inherit, "Close", "SetLevel" and "Blink" can be used by name on a TimedPanel;
    // messages about them then name TimedPanel, not Panel.
    ops.inherit<Panel>().operation("Pause", &TimedPanel::Pause);
}

class Counter : public Behaviour {
  public:
    int updates = 0;
    void on_update() override { ++updates; }
};

// Members are initialised in declaration order, so world must stay first: the object and its Text
// are created in it.
struct Refs : ::testing::Test {
    engine::World world;
    LogCapture log;
    SceneObject* label_obj = SceneObject::create("Label").get();
    Text& text = label_obj->add_component<Text>();
};

TEST_F(Refs, ReadsAbsentFromTheEndOfTheFrameItsTargetIsDestroyedIn) {
    Ref<Text> ref = &text;
    Ref<SceneObject> obj = label_obj;
    EXPECT_EQ(ref.get(), &text);
    SceneObject::destroy(label_obj);
    EXPECT_TRUE(ref);  // destruction waits for the end of the frame
    world.run_frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    EXPECT_EQ(ref.get(), nullptr);
    // Only access through the arrow throws; get() and the bool test report absence quietly.
    EXPECT_THROW(ref->text = "x", MissingReference);
}

// Show succeeds in frame 1 and again in frame 2, at whose end the label goes. Frames 3 and 4
// throw, which gives two "Show" entries, two errors and four Counter updates.
TEST_F(Refs, UsingAnAbsentReferenceSkipsTheRestOfThatHookOnlyWithAnErrorNamingIt) {
    SceneObject* o = SceneObject::create("Panel").get();
    auto& panel = o->add_component<Panel>();
    auto& counter = o->add_component<Counter>();
    panel.label = &text;
    // The path serves the error text checked below; the reference itself was already set by the
    // assignment.
    panel.label.set_path("Canvas/Label");
    world.run_frames(1);
    EXPECT_EQ(panel.calls, std::vector<std::string>{"Show"});
    SceneObject::destroy(label_obj);  // gone at the end of the next frame
    world.run_frames(3);
    EXPECT_EQ(panel.calls.size(), 2u);  // "Show" is not reached again
    EXPECT_EQ(counter.updates, 4);      // the other behaviours go on
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
    EXPECT_TRUE(log.contains("Panel.on_update: a reference to Text (\"Canvas/Label\") is absent"));
}

// A handle of the wrong type comes back empty with a log message, instead of pointing at a Text as
// if it were a Button.
TEST_F(Refs, HandleChecksItsCast) {
    Ref<Text> as_text = text.handle<Text>();
    EXPECT_EQ(as_text.get(), &text);
    Ref<Button> as_button = text.handle<Button>();
    EXPECT_FALSE(as_button);
    EXPECT_TRUE(log.contains("A reference to Button was asked of a Text component"));
}

struct Bindings : Refs {
    SceneObject* panel_obj = SceneObject::create("Panel").get();
    Panel& panel = panel_obj->add_component<Panel>();
    SceneObject* button_obj = SceneObject::create("Retry").get();
    Button& button = button_obj->add_component<Button>();
};

// Binds in three ways: a method, a method with a stored argument, and a name with an argument
// checked at run time. Handlers run in the order they were bound, and the int 2 reaches Scale as a
// float, hence "2.000000".
TEST_F(Bindings, ClickRunsTheBoundOperationsUntilTheOwnerIsDestroyed) {
    button.on_click(&panel, &Panel::Close);
    button.on_click(&panel, &Panel::SetLevel, 4);
    EXPECT_TRUE(button.on_click(panel, "Scale", 2));  // a whole number suits a float
    EXPECT_TRUE(button.click());
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"Close", "SetLevel 4", "Scale 2.000000"}));
    EXPECT_EQ(button.binding_names().front(), "Panel:Panel click handler");

    SceneObject::destroy(panel_obj);
    world.run_frames(1);
    // The result stays true although no handler has an owner left, so it does not tell whether one
    // ran.
    EXPECT_TRUE(button.click());  // every binding is now a no-op
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

// An unknown name, an argument of the wrong type and an argument for an operation that takes none
// are each refused at binding time. The listener count of 0 shows that a refused binding leaves
// nothing behind.
TEST_F(Bindings, BindingByNameChecksTheOperationAndItsArgument) {
    EXPECT_FALSE(button.on_click(panel, "Retry"));
    EXPECT_TRUE(log.contains("No operation named \"Retry\" on Panel"));
    EXPECT_FALSE(button.on_click(panel, "SetLevel", std::string("three")));
    EXPECT_TRUE(log.contains("Panel.SetLevel takes a whole number, not a string"));
    EXPECT_FALSE(button.on_click(panel, "Close", 1));
    EXPECT_EQ(button.listener_count(), 0u);
}

// Show throws on its first line, before it records anything, so "Close" is the only entry. It also
// shows that a click still reaches handlers whose owner is inactive.
TEST_F(Bindings, AHandlerUsingAnAbsentReferenceEndsWithAnErrorAndTheNextHandlerRuns) {
    panel_obj->set_active(false);  // no every-frame Show
    button.on_click(&panel, &Panel::Show);
    button.on_click(&panel, &Panel::Close);
    SceneObject::destroy(label_obj);
    world.run_frames(1);
    button.click();
    EXPECT_EQ(panel.calls, std::vector<std::string>{"Close"});
    EXPECT_TRUE(log.contains("Button \"Retry\" -> Panel click handler: a reference to Text"));
}

// A panel that starts inactive: its creation step has not run, yet its class's operations and
// sequences are known.
struct ClosedPanel : Refs {
    SceneObject* obj = nullptr;
    TimedPanel* panel = nullptr;
    void SetUp() override {
        // The object is deactivated before the component is added, and both happen within the
        // batch. When the batch ends with SetUp, the panel is already inactive, so
        // has_been_created() stays false.
        engine::CreationBatch batch;
        obj = SceneObject::create("Closed").get();
        obj->set_active(false);
        panel = &obj->add_component<TimedPanel>();
        panel->label = &text;
    }
};

// "Pause" is due at 0.5 s and "Close" at 1.0 s. The cancel comes at 0.5 s, and the clock then runs
// to 1.5 s, well past the time "Close" would have fired.
TEST_F(ClosedPanel, DelayedCallsByNameRunWhenDueWhileInactive) {
    ASSERT_FALSE(panel->has_been_created());
    panel->invoke_later("Pause", 0.5f);
    panel->invoke_later("Close", 1.0f);  // declared by the base class
    EXPECT_TRUE(panel->is_invoking("Pause"));
    world.run_seconds(0.5f);
    EXPECT_EQ(panel->calls, std::vector<std::string>{"Pause"});
    panel->cancel_invoke("Close");
    world.run_seconds(1.0f);
    EXPECT_EQ(panel->calls, std::vector<std::string>{"Pause"});
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

// The start made while inactive is dropped, not kept for later: after activation one sequence is
// running, not two.
TEST_F(ClosedPanel, ANamedSequenceStartsOnlyOnceThePanelIsActive) {
    panel->start_sequence("Blink", 2);
    EXPECT_TRUE(panel->calls.empty());
    obj->set_active(true);
    panel->start_sequence("Blink", 2);
    EXPECT_EQ(panel->running_sequences("Blink"), 1u);
    EXPECT_EQ(panel->calls, std::vector<std::string>{"blink"});  // ran up to its first wait
}

TEST_F(ClosedPanel, UnknownNamesAndUnsuitedArgumentsAreWarningsNamingTheClass) {
    panel->invoke_later("Nope", 0.1f);
    panel->start_sequence("Nope");
    panel->invoke_later("SetLevel", 0.1f);  // delayed calls take no argument
    panel->start_sequence("Blink");         // the sequence needs its count
    EXPECT_FALSE(panel->call("Nope"));
    // Half a second is well past the 0.1 s delays, so a refused call that had been queued anyway
    // would show up in calls.
    world.run_seconds(0.5f);
    // One warning for each of the five attempts above, including the call() that returned false.
    EXPECT_EQ(log.count(LogLevel::Warning), 5u);
    EXPECT_TRUE(log.contains("No operation named \"Nope\" on TimedPanel"));
    EXPECT_TRUE(log.contains("No timed sequence named \"Nope\" on TimedPanel"));
    EXPECT_TRUE(log.contains("\"SetLevel\" takes an argument on TimedPanel"));
    EXPECT_TRUE(log.contains("TimedPanel.Blink takes a whole number, not no argument"));
    EXPECT_TRUE(panel->calls.empty());
}

class Manager : public Behaviour, public VehicleRunState {
  public:
    bool manager_present() const override { return true; }
    bool run_over() const override { return true; }
};

// The hook is set from a plain pointer, yet it reads null after the manager's destruction, so
// callers need not clear it themselves.
TEST(RunStateHook, ReadsAbsentOnceTheManagerIsDestroyed) {
    engine::World world;
    SceneObject* o = SceneObject::create("Game_Manager").get();
    auto& m = o->add_component<Manager>();
    VehiclePackage::set_run_state(&m);
    EXPECT_EQ(VehiclePackage::run_state(), &m);
    SceneObject::destroy(o);
    world.run_frames(1);
    EXPECT_EQ(VehiclePackage::run_state(), nullptr);
}

// Sets values that differ from the defaults first, since otherwise a reset that did nothing would
// pass.
TEST(GlobalsReset, PutsWhatATestLeftBackToTheStart) {
    AudioSettings::set_listener_volume(0);
    AudioSettings::set_paused(true);
    Screen::set_size(10, 10);
    Globals::reset_all();
    EXPECT_EQ(AudioSettings::listener_volume(), 1.0f);
    EXPECT_FALSE(AudioSettings::paused());
    EXPECT_EQ(Screen::width(), 1280);
}

TEST(NoWorld, PlatformCallsAreAClearErrorInsteadOfAHiddenWorld) {
    // With a world still current the next check would prove nothing, so the test stops here in
    // that case.
    ASSERT_EQ(engine::World::current_or_null(), nullptr);
    EXPECT_THROW(Time::delta_time(), std::logic_error);
}

}  // namespace
