// Timed sequences and delayed calls in game time.
#include <gtest/gtest.h>

#include "engine/runtime/World.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace {

// Pins down when timed sequences and delayed calls run, measured in frames of 1/60 s of game time.
// Seq's coroutines log the frame number after their waits, so a test can compare the exact frame
// of a resume; Caller counts delayed calls. A sequence runs at once up to its first wait and is
// then advanced by the world's frames. Sequences end when their object is deactivated, whereas
// delayed calls outlive that and end only with destruction or a cancel.
class Seq : public Behaviour {
    DECLARE_OPERATIONS(Seq)

  public:
    std::vector<std::string> log;
    // Takes no arguments, so it can be started by name alone.
    Sequence Known() { return Steps(1, 1); }
    Sequence Steps(float first, float second) {
        log.push_back("start@" + std::to_string(Time::frame_count()));
        co_await wait_seconds(first);
        log.push_back("first@" + std::to_string(Time::frame_count()));
        co_await wait_seconds(second);
        log.push_back("second@" + std::to_string(Time::frame_count()));
    }
    Sequence Forever() {
        for (;;) {
            ++ticks;
            co_await next_frame();
        }
    }
    // The stop finds this sequence only if it was started under the name "self", as the test does.
    Sequence StopsItself() {
        log.push_back("before-stop");
        stop_sequence("self");
        log.push_back("after-stop-same-step");  // the running step finishes
        co_await next_frame();
        log.push_back("never");
    }
    Sequence EndOfFrame() {
        co_await end_of_frame();
        log.push_back("eof@" + std::to_string(Time::frame_count()));
    }
    int ticks = 0;
};

// Only "Known" can be started by name alone. The other coroutines are passed in ready-made with a
// label such as "steps", which need not match a method name.
void Seq::declare_operations(OperationsOf<Seq>& ops) { ops.sequence("Known", &Seq::Known); }

struct Sequences : ::testing::Test {
    engine::World world;
    SceneObject* obj = SceneObject::create("o").get();
    Seq& seq = obj->add_component<Seq>();
};

// The first wait of 1 s ends on frame 60, not on 59; the second adds 0.5 s, or 30 frames, and ends
// on frame 90.
TEST_F(Sequences, RunAtOnceToTheFirstWaitThenWaitGameTime) {
    seq.start_sequence("steps", seq.Steps(1.0f, 0.5f));
    ASSERT_EQ(seq.log.size(), 1u);  // ran synchronously up to the first wait
    EXPECT_EQ(seq.log[0], "start@0");
    world.run_frames(59);
    EXPECT_EQ(seq.log.size(), 1u);
    world.frame(1.0f / 60);  // 60 frames = 1 s of game time
    ASSERT_EQ(seq.log.size(), 2u);
    EXPECT_EQ(seq.log[1], "first@60");
    world.run_frames(30);
    ASSERT_EQ(seq.log.size(), 3u);
    EXPECT_EQ(seq.log[2], "second@90");
}

// One frame is run first, so the start is logged at frame 1. Each zero wait then costs one whole
// frame, giving 2 and 3, instead of continuing in the same step.
TEST_F(Sequences, ZeroSecondWaitResumesNextFrame) {
    world.frame(1.0f / 60);
    seq.start_sequence("steps", seq.Steps(0.0f, 0.0f));
    world.frame(1.0f / 60);
    EXPECT_EQ(seq.log.at(1), "first@2");
    world.frame(1.0f / 60);
    EXPECT_EQ(seq.log.at(2), "second@3");
}

TEST_F(Sequences, FrozenAtTimeScaleZeroButFramesGoOn) {
    seq.start_sequence("steps", seq.Steps(0.5f, 0.5f));
    seq.start_sequence("forever", seq.Forever());
    world.set_time_scale(0);
    world.run_frames(120);
    EXPECT_EQ(seq.log.size(), 1u);
    EXPECT_EQ(Time::delta_time(), 0.0f);
    // One tick comes from the synchronous start and 120 from the frames.
    EXPECT_EQ(seq.ticks, 121);  // one-frame waits go on
    world.set_time_scale(1);
    // The 0.5 s wait lost nothing while frozen, so it needs its full 30 frames now.
    world.run_frames(30);
    EXPECT_EQ(seq.log.size(), 2u);
}

// Names may be shared, and a stop removes both "steps" sequences. Only "other" is left to log at
// frame 60.
TEST_F(Sequences, StopByNameFromOutsideStopsEveryOneOfThatName) {
    seq.start_sequence("steps", seq.Steps(1.0f, 1.0f));
    seq.start_sequence("steps", seq.Steps(1.0f, 1.0f));
    seq.start_sequence("other", seq.Steps(1.0f, 1.0f));
    EXPECT_EQ(seq.running_sequences("steps"), 2u);
    seq.stop_sequence("steps");
    EXPECT_EQ(seq.running_sequences("steps"), 0u);
    world.run_frames(60);
    EXPECT_EQ(std::count(seq.log.begin(), seq.log.end(), "first@60"), 1);  // only "other"
}

// The stop does not cut off the running step; the coroutine is dropped at its next wait, so
// "never" is not logged.
TEST_F(Sequences, StopFromInsideTakesEffectAtOnce) {
    seq.start_sequence("self", seq.StopsItself());
    world.run_frames(5);
    EXPECT_EQ(seq.log, (std::vector<std::string>{"before-stop", "after-stop-same-step"}));
    EXPECT_EQ(world.sequence_count(), 0u);
}

// Reactivating does not resume what deactivation ended: 120 frames cover both 1 s waits, yet only
// the start is logged. The later start on the inactive object does not even log its first entry.
TEST_F(Sequences, DeactivationEndsSequencesAndInactiveObjectsStartNone) {
    seq.start_sequence("steps", seq.Steps(1.0f, 1.0f));
    obj->set_active(false);
    obj->set_active(true);
    world.run_frames(120);
    EXPECT_EQ(seq.log.size(), 1u);
    obj->set_active(false);
    seq.start_sequence("steps", seq.Steps(0.0f, 0.0f));
    EXPECT_EQ(seq.log.size(), 1u);  // nothing ran: the object is inactive
}

TEST_F(Sequences, DisablingTheBehaviourAloneKeepsThemRunning) {
    seq.start_sequence("steps", seq.Steps(0.5f, 0.5f));
    seq.set_enabled(false);
    world.run_frames(60);
    // Both 0.5 s waits fit in the 60 frames, so start, first and second are all logged.
    EXPECT_EQ(seq.log.size(), 3u);
}

TEST_F(Sequences, EndOfFrameWaitResumesInTheSameFrame) {
    class Starter : public Behaviour {
      public:
        Seq* target = nullptr;
        void on_update() override {
            // Starting from an update hook places the wait in the middle of frame 3. A resume one
            // frame late would read "eof@4", which the four frames run below would reveal.
            if (Time::frame_count() == 3) target->start_sequence("eof", target->EndOfFrame());
        }
    };
    obj->add_component<Starter>().target = &seq;
    world.run_frames(4);
    EXPECT_EQ(seq.log, std::vector<std::string>{"eof@3"});
}

TEST_F(Sequences, UnknownNamedSequenceIsAWarning) {
    // Captures the platform's messages; seq.log is the behaviour's own list of steps.
    LogCapture log;
    seq.start_sequence("NoSuchSequence");
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains("NoSuchSequence"));
    seq.start_sequence("Known");
    EXPECT_EQ(seq.log.size(), 1u);
}

// Forever has no end of its own, so a count of 0 can only come from the destruction.
TEST_F(Sequences, DestructionEndsSequences) {
    seq.start_sequence("forever", seq.Forever());
    SceneObject::destroy(obj);
    world.run_frames(3);
    EXPECT_EQ(world.sequence_count(), 0u);
}

class Caller : public Behaviour {
    DECLARE_OPERATIONS(Caller)

  public:
    int calls = 0;
    // Must point to a live int before Count runs, since Count does not check it.
    int* counted = nullptr;
    void Ping() { ++calls; }
    void Count() { ++*counted; }
};
void Caller::declare_operations(OperationsOf<Caller>& ops) {
    ops.operation("Ping", &Caller::Ping).operation("Count", &Caller::Count);
}

struct DelayedCalls : ::testing::Test {
    engine::World world;
    SceneObject* obj = SceneObject::create("o").get();
    Caller& c = obj->add_component<Caller>();
};

// A delay of 0.5 s is 30 frames: nothing after 29, one call on the next, and no repeat in the 60
// after that.
TEST_F(DelayedCalls, FireOnceAfterTheDelayInGameTime) {
    c.invoke_later("Ping", 0.5f);
    world.run_frames(29);
    EXPECT_EQ(c.calls, 0);
    EXPECT_TRUE(c.is_invoking("Ping"));
    world.frame(1.0f / 60);
    EXPECT_EQ(c.calls, 1);
    world.run_frames(60);
    EXPECT_EQ(c.calls, 1);
    world.set_time_scale(0);
    c.invoke_later("Ping", 0.1f);
    world.run_frames(60);
    EXPECT_EQ(c.calls, 1);  // paused game time
}

TEST_F(DelayedCalls, CancelByNameDropsEveryPendingCall) {
    c.invoke_later("Ping", 0.2f);
    c.invoke_later("Ping", 0.4f);
    c.cancel_invoke("Ping");
    world.run_frames(60);
    EXPECT_EQ(c.calls, 0);
}

// The 0.2 s delay is about 12 frames, so 30 are ample in both halves. After the destroy and its
// frames, c refers to a dead object, so only the local counter may be read.
TEST_F(DelayedCalls, SurviveDeactivationButNotDestruction) {
    c.invoke_later("Ping", 0.2f);
    obj->set_active(false);
    world.run_frames(30);
    EXPECT_EQ(c.calls, 1);
    obj->set_active(true);
    int after_destroy = 0;  // the behaviour itself is gone once destroyed
    c.counted = &after_destroy;
    c.invoke_later("Count", 0.2f);
    SceneObject::destroy(obj);
    world.run_frames(30);
    EXPECT_EQ(after_destroy, 0);
}

TEST_F(DelayedCalls, UnknownOperationIsAWarningOnly) {
    LogCapture log;
    c.invoke_later("Nope", 0.1f);
    world.run_frames(10);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_EQ(c.calls, 0);
}

}  // namespace
