// The frame loop's order of creation, scene begin, frames and deferred destruction.
#include <gtest/gtest.h>

#include "engine/runtime/World.h"
#include "platform/Log.h"
#include "platform/Scenes.h"
#include "platform/Time.h"

namespace {

// Components report through this pointer because they have no link to the test that made them. It
// is null outside SetUp and TearDown, and note() then drops the event.
std::vector<std::string>* g_events = nullptr;
void note(const std::string& s) {
    if (g_events) g_events->push_back(s);
}

class Recorder : public Behaviour {
  public:
    std::string id;
    void on_create() override { note(id + ":create"); }
    void on_begin() override { note(id + ":begin"); }
    void on_update() override { note(id + ":update"); }
    void on_enable() override { note(id + ":enable"); }
    void on_disable() override { note(id + ":disable"); }
    void on_destroy() override { note(id + ":destroy"); }
};

// The id is set only after the component is attached. A create event therefore carries the right
// id only when creation is held back until later, as it is in a scene load or under an open
// CreationBatch.
Recorder& add_recorder(SceneObject* o, const std::string& id) {
    auto& r = o->add_component<Recorder>();
    r.id = id;
    return r;
}

class Holder : public Behaviour {
  public:
    // Being static, the handle outlives each test's world, so a test that uses Holder must reset
    // it.
    static inline Handle<Holder> instance;
    bool finished_step = false;
    void on_create() override {
        // A handle to a destroyed object reads as false, so only a live, different Holder makes
        // this one the copy.
        if (instance && instance.get() != this) {
            SceneObject::destroy(&object());
            finished_step = true;  // still runs after the destroy request
            note("copy-removed");
            return;
        }
        instance = handle<Holder>();
        // The first Holder must survive the second load of its scene, or the copy would find no
        // instance and take its place.
        SceneObject::keep_across_loads(&object());
    }
};

// The world is declared after the events, so it is destroyed first. TearDown runs before either,
// which means that callbacks raised while the world is torn down are not recorded.
struct FrameOrder : ::testing::Test {
    std::vector<std::string> events;
    engine::World world;
    void SetUp() override { g_events = &events; }
    void TearDown() override { g_events = nullptr; }
    // An event that never happened gives SIZE_MAX, which is greater than any real position.
    // EXPECT_LT(x, y) therefore demands that x happened, and also holds when y did not.
    size_t index_of(const std::string& e) const {
        auto it = std::find(events.begin(), events.end(), e);
        return it == events.end() ? SIZE_MAX : static_cast<size_t>(it - events.begin());
    }
};

TEST_F(FrameOrder, LoadedSceneCreatesEverythingBeforeAnyBegin) {
    world.register_scene("S", [] {
        add_recorder(SceneObject::create("a").get(), "a");
        add_recorder(SceneObject::create("b").get(), "b");
    });
    world.load_now("S");
    world.frame(1.0f / 60);
    ASSERT_NE(index_of("b:create"), SIZE_MAX);
    EXPECT_LT(index_of("a:create"), index_of("a:begin"));
    EXPECT_LT(index_of("b:create"), index_of("a:begin"));
    EXPECT_LT(index_of("a:begin"), index_of("a:update"));
    // With b's begin ahead of a's update, begins form a full pass over the objects; they are not
    // interleaved with updates object by object.
    EXPECT_LT(index_of("b:begin"), index_of("a:update"));
}

TEST_F(FrameOrder, CopyMadeDuringCreationIsCreatedInsideThatCall) {
    class Spawner : public Behaviour {
      public:
        void on_create() override {
            note("spawner:create-start");
            // The batch closes in its destructor, at the end of on_create and so after the last
            // note. The expected order is create-start, batch-open, copy:create.
            engine::CreationBatch batch;  // what a template copy does
            add_recorder(SceneObject::create("copy").get(), "copy");
            note("spawner:batch-open");
        }
    };
    world.register_scene("S", [] { SceneObject::create("s").get()->add_component<Spawner>(); });
    world.load_now("S");
    // The copy's creation ran when the batch closed, still inside the spawner's creation step.
    EXPECT_LT(index_of("spawner:batch-open"), index_of("copy:create"));
    // Closing the batch runs creation only; begin waits for the next frame.
    EXPECT_EQ(index_of("copy:begin"), SIZE_MAX);
    world.frame(1.0f / 60);
    EXPECT_LT(index_of("copy:begin"), index_of("copy:update"));
}

TEST_F(FrameOrder, InactiveObjectIsCreatedAndBegunWhenFirstActivated) {
    SceneObject* o;
    {
        // The batch holds creation back until the object has been switched off and given its
        // recorder. It must close before the frames below run, so that they show the inactive
        // object staying silent.
        engine::CreationBatch batch;
        o = SceneObject::create("late").get();
        o->set_active(false);
        add_recorder(o, "late");
    }
    world.run_frames(3);
    EXPECT_TRUE(events.empty());
    o->set_active(true);
    // No frame has run since the activation, so create and enable happened inside set_active
    // itself. Comparing the whole list also shows that begin has not run yet.
    EXPECT_EQ(events, (std::vector<std::string>{"late:create", "late:enable"}));
    world.frame(1.0f / 60);
    EXPECT_EQ(events.at(2), "late:begin");
    EXPECT_EQ(events.at(3), "late:update");
}

TEST_F(FrameOrder, ObjectsAddedDuringAPassRunFromTheNextPass) {
    class Adder : public Behaviour {
      public:
        bool done = false;
        void on_update() override {
            // Without this guard every frame would add another object called "new".
            if (done) return;
            done = true;
            add_recorder(SceneObject::create("new").get(), "new");
        }
    };
    SceneObject::create("adder").get()->add_component<Adder>();
    world.frame(1.0f / 60);
    EXPECT_EQ(index_of("new:update"), SIZE_MAX);  // created mid-pass: not updated this pass
    world.frame(1.0f / 60);
    EXPECT_LT(index_of("new:begin"), index_of("new:update"));
}

TEST_F(FrameOrder, DestructionIsDeferredToTheEndOfTheFrame) {
    SceneObject* o = SceneObject::create("victim").get();
    auto& r = add_recorder(o, "v");
    // Handles are taken before the request because the raw pointer and reference may not be used
    // once the frame has ended; a handle can still be asked whether its target exists.
    Handle<SceneObject> h = o->handle();
    Handle<Recorder> rh = r.handle<Recorder>();
    SceneObject::destroy(o);
    EXPECT_TRUE(h);  // still there until the frame ends
    EXPECT_TRUE(rh);
    world.frame(1.0f / 60);
    EXPECT_FALSE(h);
    EXPECT_FALSE(rh);
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_NE(index_of("v:disable"), SIZE_MAX);
    EXPECT_LT(index_of("v:disable"), index_of("v:destroy"));
}

TEST_F(FrameOrder, SceneLoadReplacesAtFrameEndAndKeepsKeptObjects) {
    world.register_scene("A", [] {
        add_recorder(SceneObject::create("a").get(), "a");
        auto* kept = SceneObject::create("kept").get();
        add_recorder(kept, "kept");
        SceneObject::keep_across_loads(kept);
    });
    world.register_scene("B", [] { add_recorder(SceneObject::create("b").get(), "b"); });
    world.load_now("A");
    world.frame(1.0f / 60);
    class Loader : public Behaviour {
      public:
        void on_update() override {
            // This only files the request. The swap comes at the end of the frame, so the rest of
            // this handler still sees scene A.
            Scenes::load("B");
            note("after-load-call");  // the handler goes on; nothing is replaced yet
            EXPECT_NE(SceneObject::find("a"), nullptr);
        }
    };
    SceneObject::create("loader").get()->add_component<Loader>();
    // Dropping the events of loading A leaves only those of the frame that makes the swap.
    events.clear();
    world.frame(1.0f / 60);
    EXPECT_LT(index_of("after-load-call"), index_of("a:destroy"));
    // The old scene is taken down before the new one is built, so objects of the two scenes do not
    // meet, except for the kept ones.
    EXPECT_LT(index_of("a:destroy"), index_of("b:create"));
    EXPECT_EQ(index_of("kept:destroy"), SIZE_MAX);
    EXPECT_EQ(Scenes::current(), "B");
    EXPECT_EQ(SceneObject::find("a"), nullptr);
    EXPECT_NE(SceneObject::find("kept"), nullptr);
    // The loader was created by hand after A was loaded, yet it goes with A: what counts is being
    // kept, not being made by the scene's function.
    EXPECT_EQ(SceneObject::find("loader"), nullptr);
}

TEST_F(FrameOrder, BackgroundLoadSwitchesOnALaterFrame) {
    world.register_scene("A", [] { add_recorder(SceneObject::create("a").get(), "a"); });
    world.register_scene("B", [] { add_recorder(SceneObject::create("b").get(), "b"); });
    world.load_now("A");
    world.frame(1.0f / 60);
    Scenes::load_in_background("B");
    world.frame(1.0f / 60);  // the frame of the request is not yet over when it is made
    EXPECT_EQ(Scenes::current(), "B");
    Scenes::load_in_background("A");
    // No frame has run since this second request, so the current scene cannot have changed.
    EXPECT_EQ(Scenes::current(), "B");  // never within the requesting frame
}

TEST_F(FrameOrder, BackgroundLoadRequestedMidFrameWaitsAFrame) {
    world.register_scene("A", [] {});
    world.register_scene("B", [] {});
    world.load_now("A");
    class Requester : public Behaviour {
      public:
        void on_update() override {
            // The count reads 1 during the world's first frame, so the request falls in the
            // second, from inside an update.
            if (Time::frame_count() == 2) Scenes::load_in_background("B");
        }
    };
    SceneObject::keep_across_loads(SceneObject::create("r").get());
    SceneObject::find("r")->add_component<Requester>();
    world.frame(1.0f / 60);
    world.frame(1.0f / 60);  // request made in this frame
    // The frame that makes the request ends with A still current, and the switch comes in the
    // third. A request made between frames, as in the test above, is served by the very next
    // frame.
    EXPECT_EQ(Scenes::current(), "A");
    world.frame(1.0f / 60);
    EXPECT_EQ(Scenes::current(), "B");
}

TEST_F(FrameOrder, SecondCopyOfAKeptSingletonRemovesItselfAndFinishesItsStep) {
    // Clears whatever an earlier world may have left in the static handle.
    Holder::instance = {};
    world.register_scene("Menu",
                         [] { SceneObject::create("holder").get()->add_component<Holder>(); });
    world.load_now("Menu");
    Holder* first = Holder::instance.get();
    world.frame(1.0f / 60);
    // The kept Holder lives through this load, so the Holder that the scene function adds finds it
    // and asks for its own removal.
    world.load_now("Menu");
    EXPECT_NE(index_of("copy-removed"), SIZE_MAX);
    // The copy's destruction is deferred, so a frame must pass before the count can be 1.
    world.frame(1.0f / 60);
    EXPECT_EQ(Holder::instance.get(), first);
    EXPECT_EQ(find_objects_of_type<Holder>().size(), 1u);
    Holder::instance = {};
}

TEST_F(FrameOrder, UnknownSceneIsAWarningNotACrash) {
    LogCapture log;
    Scenes::load("Nowhere");
    // The check comes after the frame, so it does not matter whether the warning is logged by the
    // request or when the load is carried out.
    world.frame(1.0f / 60);
    EXPECT_TRUE(log.contains("Nowhere"));
}

}  // namespace
