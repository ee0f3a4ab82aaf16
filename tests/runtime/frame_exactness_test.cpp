// The frame loop's guarantees as game code meets them (issue 7, points 1 to 4), on the real
// world with the real physics world: scene begin before every first hook, also for behaviours
// that arrive mid-frame; creation steps inside the creating call, also under a scene builder;
// nothing of a copy removed before its scene begin ever starts; a behaviour destroyed on its own
// stops at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/assets/AssetLoader.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Scenes.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "runtime/LoopProbe.h"

namespace {

using namespace loop_probe;
using Phase = engine::World::Phase;

// Where in the frame a test acts.
enum class Where {
    Button,       // a button handler run by the pointer at the start of the frame
    Begin,        // a scene-begin step
    PhysicsStep,  // a physics-step hook (the first step of a frame of several)
    Contact,      // a trigger-enter callback
    Update,       // an every-frame hook
    Sequence,     // a timed sequence resumed by the frame
    DelayedCall,  // a delayed call falling due
    Late,         // an after-frame hook
    Gui,          // the GUI pass
    EndOfFrame,   // an end-of-frame wait
};

const char* name_of(Where w) {
    switch (w) {
        case Where::Button:
            return "Button";
        case Where::Begin:
            return "Begin";
        case Where::PhysicsStep:
            return "PhysicsStep";
        case Where::Contact:
            return "Contact";
        case Where::Update:
            return "Update";
        case Where::Sequence:
            return "Sequence";
        case Where::DelayedCall:
            return "DelayedCall";
        case Where::Late:
            return "Late";
        case Where::Gui:
            return "Gui";
        case Where::EndOfFrame:
            return "EndOfFrame";
    }
    return "?";
}

constexpr Where kEveryWhere[] = {
    Where::Button,   Where::Begin,       Where::PhysicsStep, Where::Contact, Where::Update,
    Where::Sequence, Where::DelayedCall, Where::Late,        Where::Gui,     Where::EndOfFrame};
constexpr uint64_t kActFrame = 3;

// Runs `act` once, at the place `where` of frame 3 (scene begin and contacts: the first one).
class Actor : public Behaviour {
    DECLARE_OPERATIONS(Actor)

  public:
    Where where = Where::Update;
    std::function<void()> act;
    bool done = false;
    When at;

    void fire() {
        if (done) return;
        done = true;
        at = now(where == Where::Contact);
        act();
    }
    bool due() const { return !done && Time::frame_count() >= kActFrame; }

    void on_begin() override {
        if (where == Where::Begin) fire();
        if (where == Where::Sequence) start_sequence("Act", Waiting());
        if (where == Where::EndOfFrame) start_sequence("Act", AtEndOfFrame());
        if (where == Where::DelayedCall) invoke_later("Act", 0.1f);  // due in frame 3
    }
    void on_physics_step() override {
        if (where == Where::PhysicsStep && due()) fire();
    }
    void on_trigger_enter(const Contact&) override {
        if (where == Where::Contact) fire();
    }
    void on_update() override {
        if (where == Where::Update && due()) fire();
    }
    void on_late_update() override {
        if (where == Where::Late && due()) fire();
    }
    void on_gui() override {
        if (where == Where::Gui && due()) fire();
    }
    Sequence Waiting() {
        co_await wait_until([] { return Time::frame_count() >= kActFrame; });
        fire();
    }
    Sequence AtEndOfFrame() {
        while (Time::frame_count() < kActFrame) co_await next_frame();
        co_await end_of_frame();
        fire();
    }
};

void Actor::declare_operations(OperationsOf<Actor>& ops) { ops.operation("Act", &Actor::fire); }

// Clicks a button at the start of frame 3, as the pointer system does for a tap.
class ButtonPress : public engine::WorldSystem {
  public:
    Button* button = nullptr;
    void poll_input() override {
        if (button && Time::frame_count() == kActFrame) button->click();
    }
};

// The acting object: a trigger with a floating body inside it, so that its first physics step
// reports a contact. A button on it runs the actor from a click.
struct Stage {
    Actor* actor = nullptr;
    ButtonPress press;
    engine::World& world;
    Stage(engine::World& w, Where where) : world(w) {
        SceneObject* zone = make_zone("ActorZone", {20, 0, 0});
        make_floating_body("Ball", {20, 0, 0});
        actor = &zone->add_component<Actor>();
        actor->where = where;
        if (where == Where::Button) {
            auto& b = zone->add_component<Button>();
            b.add_listener(*actor, [a = actor] { a->fire(); });
            press.button = &b;
        }
        world.add_system(&press);
    }
    ~Stage() { world.remove_system(&press); }
};

// ------------------------------------------------------------------ point 1

enum class Arrival { Created, Activated, Enabled };
const char* name_of(Arrival a) {
    switch (a) {
        case Arrival::Created:
            return "Created";
        case Arrival::Activated:
            return "Activated";
        case Arrival::Enabled:
            return "Enabled";
    }
    return "?";
}

// The arriving object: a floating body in the zone "Zone" with a Recorder "arrival", so that
// its first physics step also reports a trigger entry to it.
SceneObject* make_arrival(bool active, bool enabled) {
    SceneObject* o = SceneObject::create("Arrival").get();
    o->set_active(active);
    o->add_component<Collider>();
    o->add_component<RigidBody>().use_gravity = false;
    auto& r = o->add_component<Recorder>("arrival");
    if (!enabled) r.set_enabled(false);
    return o;
}

class MidFrameArrival : public ::testing::TestWithParam<std::tuple<Where, Arrival>> {};

TEST_P(MidFrameArrival, BeginsBeforeItsFirstHookAndSkipsThePassesUnderWay) {
    const auto [where, arrival] = GetParam();
    LoopWorld w;
    std::optional<Stage> stage;
    SceneObject* prepared = nullptr;
    {
        engine::CreationBatch batch;
        make_zone("Zone", {0, 0, 0});
        stage.emplace(w.world, where);
        if (arrival == Arrival::Activated) prepared = make_arrival(false, true);
        if (arrival == Arrival::Enabled) prepared = make_arrival(true, false);
    }
    stage->actor->act = [&] {
        switch (arrival) {
            case Arrival::Created:
                make_arrival(true, true);
                break;
            case Arrival::Activated:
                prepared->set_active(true);
                break;
            case Arrival::Enabled:
                prepared->get_component<Recorder>()->set_enabled(true);
                break;
        }
    };
    w.frames(6);

    Actor& actor = *stage->actor;
    ASSERT_TRUE(actor.done);
    const std::vector<Event> mine = events_of("arrival");
    SCOPED_TRACE("arrived at " + std::to_string(actor.at.frame) + "/" +
                 std::to_string(actor.at.phase) + "/" + std::to_string(actor.at.sub) + ": " +
                 history("arrival"));
    auto begin =
        std::find_if(mine.begin(), mine.end(), [](auto& e) { return e.hook == Hook::Begin; });
    ASSERT_NE(begin, mine.end());
    EXPECT_EQ(
        std::count_if(mine.begin(), mine.end(), [](auto& e) { return e.hook == Hook::Begin; }), 1);
    for (auto it = mine.begin(); it != begin; ++it)
        EXPECT_FALSE(is_loop_hook(it->hook)) << describe(*it) << " before scene begin";
    // Scene begin comes in the frame of the arrival, at the latest at the start of the next one.
    const bool same_frame = begin->when.frame == actor.at.frame;
    const bool next_start = begin->when.frame == actor.at.frame + 1 &&
                            begin->when.phase == static_cast<int>(Phase::Begin);
    EXPECT_TRUE(same_frame || next_start) << describe(*begin);
    // Passes of that frame already under way when it arrived do not run it.
    for (const Event& e : mine) {
        if (is_loop_hook(e.hook) && e.when.frame == actor.at.frame) {
            EXPECT_GT(e.when, actor.at) << describe(e);
        }
    }
    // From then on it runs: every frame, and its entry into the zone is reported once.
    EXPECT_TRUE(std::any_of(mine.begin(), mine.end(), [&](auto& e) {
        return e.hook == Hook::Update && e.when.frame == actor.at.frame + 1;
    }));
    if (arrival != Arrival::Enabled) {  // the enabled one was in the zone before it was enabled
        EXPECT_EQ(std::count_if(mine.begin(), mine.end(),
                                [](auto& e) { return e.hook == Hook::Trigger; }),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlaceInTheFrame, MidFrameArrival,
                         ::testing::Combine(::testing::ValuesIn(kEveryWhere),
                                            ::testing::Values(Arrival::Created, Arrival::Activated,
                                                              Arrival::Enabled)),
                         [](const auto& info) {
                             return std::string(name_of(std::get<0>(info.param))) + "_" +
                                    name_of(std::get<1>(info.param));
                         });

// Objects created by scene-begin steps, at the start of the very first frame, also begin first.
TEST(SceneBegin, ObjectsCreatedBySceneBeginStepsBeginBeforeThatFramesHooks) {
    class Opener : public Behaviour {
      public:
        void on_begin() override {
            SceneObject::create("panel").get()->add_component<Recorder>("panel");
        }
    };
    LoopWorld w;
    w.world.register_scene("S",
                           [] { SceneObject::create("opener").get()->add_component<Opener>(); });
    w.world.load_now("S");
    w.frames(1);
    const std::vector<Event> mine = events_of("panel");
    ASSERT_GE(mine.size(), 3u) << history("panel");
    EXPECT_EQ(mine[0].hook, Hook::Create);
    EXPECT_EQ(mine[1].hook, Hook::Enable);
    EXPECT_EQ(mine[2].hook, Hook::Begin) << history("panel");
    EXPECT_EQ(mine[2].when.frame, 1u);
}

// ------------------------------------------------------------------ point 2

// Templates in a folder of their own: "Spawner" makes, in its creation step, an object whose
// behaviour makes another in its creation step, and a copy of "Leaf".
class Exact_Grandchild : public Recorder {
  public:
    Exact_Grandchild() : Recorder("grandchild") {}
};
class Exact_Child : public Recorder {
  public:
    Exact_Child() : Recorder("child") {}
    void on_create() override {
        Recorder::on_create();
        SceneObject::create("grandchild").get()->add_component<Exact_Grandchild>();
    }
};
class Exact_Leaf : public Recorder {
  public:
    Exact_Leaf() : Recorder("leaf") {}
};
class Exact_Spawner : public Recorder {
  public:
    Exact_Spawner() : Recorder("spawner") {}
    void on_create() override {
        Recorder::on_create();
        SceneObject::create("child").get()->add_component<Exact_Child>();
        EXPECT_NE(Assets::instantiate("Props/Leaf"), nullptr);
        note("spawner", Hook::Create);  // its creation step ends here
    }
};

struct TemplateFolder {
    std::filesystem::path dir;
    engine::AssetLoader loader;
    TemplateFolder()
        : dir(std::filesystem::temp_directory_path() / ("bus_exact_" + std::to_string(::getpid()))),
          loader(dir.string()) {
        std::filesystem::create_directories(dir / "Props");
        std::ofstream(dir / "Props/Spawner.json")
            << R"({"root": {"name": "Spawner", "behaviours": [{"class": "Exact_Spawner"}]}})";
        std::ofstream(dir / "Props/Leaf.json")
            << R"({"root": {"name": "Leaf", "behaviours": [{"class": "Exact_Leaf"}]}})";
        BehaviourRegistry::add_plain<Exact_Spawner>("Exact_Spawner");
        BehaviourRegistry::add_plain<Exact_Leaf>("Exact_Leaf");
        loader.install();
    }
    ~TemplateFolder() { std::filesystem::remove_all(dir); }
};

// Copies "Props/Spawner" and checks, as the call returns, that every creation step it brought
// has run (and no scene begin yet).
void copy_and_check(const char* caller) {
    SCOPED_TRACE(caller);
    auto& events = Probe::current()->events;
    const size_t from = events.size();
    ASSERT_NE(Assets::instantiate("Props/Spawner"), nullptr);
    std::vector<std::string> created;
    for (size_t i = from; i < events.size(); ++i) {
        EXPECT_NE(events[i].hook, Hook::Begin) << describe(events[i]);
        if (events[i].hook == Hook::Create) created.push_back(events[i].who);
    }
    // In order: the spawner's step, within it the child's (and within that the grandchild's),
    // the leaf copy's, and the end of the spawner's step.
    EXPECT_EQ(created,
              (std::vector<std::string>{"spawner", "child", "grandchild", "leaf", "spawner"}));
}

TEST(CreationInsideTheCall, WhoeverCopiesATemplateFindsEverythingItBroughtCreated) {
    TemplateFolder folder;
    struct Case {
        const char* caller;
        std::function<void(LoopWorld&)> run;
    };
    class CopiesInCreation : public Behaviour {
      public:
        void on_create() override { copy_and_check("a creation step of a loaded scene"); }
    };
    class CopiesInUpdate : public Behaviour {
      public:
        bool done = false;
        void on_update() override {
            if (!std::exchange(done, true)) copy_and_check("an every-frame hook");
        }
    };
    class CopiesInSequence : public Behaviour {
      public:
        void on_begin() override { start_sequence("Copy", Copy()); }
        Sequence Copy() {
            co_await next_frame();
            copy_and_check("a timed sequence");
        }
    };
    const Case cases[] = {
        {"scene builder",
         [](LoopWorld& w) {
             w.world.register_scene("S", [] { copy_and_check("a scene builder"); });
             w.world.load_now("S");
         }},
        {"creation step",
         [](LoopWorld& w) {
             w.world.register_scene(
                 "S", [] { SceneObject::create("host").get()->add_component<CopiesInCreation>(); });
             w.world.load_now("S");
         }},
        {"button handler",
         [](LoopWorld& w) {
             w.frames(1);
             auto& b = SceneObject::create("button").get()->add_component<Button>();
             b.add_listener(b, [] { copy_and_check("a button handler"); });
             b.click();
         }},
        {"every frame",
         [](LoopWorld& w) {
             SceneObject::create("host").get()->add_component<CopiesInUpdate>();
             w.frames(1);
         }},
        {"sequence",
         [](LoopWorld& w) {
             SceneObject::create("host").get()->add_component<CopiesInSequence>();
             w.frames(2);
         }},
    };
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.caller);
        LoopWorld w;
        c.run(w);
        ASSERT_EQ(find_objects_of_type<Exact_Spawner>().size(), 1u);
        // Scene begin waits for the frame and then comes before every hook.
        w.frames(2);
        for (const char* who : {"spawner", "child", "grandchild", "leaf"}) {
            const std::vector<Event> mine = events_of(who);
            auto begin = std::find_if(mine.begin(), mine.end(),
                                      [](auto& e) { return e.hook == Hook::Begin; });
            ASSERT_NE(begin, mine.end()) << who;
            for (auto it = mine.begin(); it != begin; ++it)
                EXPECT_FALSE(is_loop_hook(it->hook)) << describe(*it);
        }
    };
    for (const Case& c : cases) check(c);
}

// ------------------------------------------------------------------ point 3

// A holder kept across loads: the first copy stays, a later copy removes itself in its creation
// step. Its child plays music automatically.
class KeptHolder : public Recorder {
  public:
    static inline Handle<KeptHolder> first;
    KeptHolder() : Recorder("holder") {}
    void on_create() override {
        if (first && first.get() != this) {
            id = "copy";
            Recorder::on_create();
            SceneObject::destroy(&object());
            return;
        }
        Recorder::on_create();
        first = handle<KeptHolder>();
        SceneObject::keep_across_loads(&object());
    }
};

// A behaviour under the holder: "music" under the first holder, "copy-music" under a copy.
class MusicNote : public Recorder {
  public:
    MusicNote() : Recorder("music") {}
    void on_create() override {
        if (object().parent()->get_component<KeptHolder>()->id == "copy") id = "copy-music";
        Recorder::on_create();
    }
};

void build_menu() {
    SceneObject* holder = SceneObject::create("Holder").get();
    holder->add_component<KeptHolder>();
    SceneObject* music = SceneObject::create("Music", &holder->transform()).get();
    auto& src = music->add_component<AudioSource>();
    src.clip = std::make_shared<AudioClip>(AudioClip{"menu_music", 100});
    src.loop = true;
    src.play_on_awake = true;
    music->add_component<MusicNote>();
}

size_t playing_sources() {
    size_t n = 0;
    for (AudioSource* s : find_objects_of_type<AudioSource>(true)) n += s->is_playing();
    return n;
}

TEST(RemovedBeforeBegin, AKeptHolderReloadedThreeTimesStaysOneWithOneMusicAndOneBegin) {
    struct Case {
        const char* how;
        std::function<void(LoopWorld&)> reload;  // returns with the new copy made, pending
    };
    const Case cases[] = {
        {"load now (between frames)", [](LoopWorld& w) { w.world.load_now("Menu"); }},
        {"load at the end of a frame",
         [](LoopWorld& w) {
             Scenes::load("Menu");
             w.frames(1);  // the new scene is built at the end of this frame
         }},
    };
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.how);
        KeptHolder::first = {};
        LoopWorld w;
        w.world.register_scene("Menu", build_menu);
        w.world.load_now("Menu");
        w.frames(2);
        KeptHolder* holder = KeptHolder::first.get();
        ASSERT_NE(holder, nullptr);
        AudioSource* music =
            holder->object().transform().child(0)->object().get_component<AudioSource>();
        ASSERT_TRUE(music->is_playing());
        for (int reload = 1; reload <= 3; ++reload) {
            SCOPED_TRACE("reload " + std::to_string(reload));
            c.reload(w);
            // The copy is on its way out: nothing finds it any more.
            EXPECT_EQ(find_objects_of_type<KeptHolder>().size(), 1u);
            EXPECT_EQ(find_objects_of_type<KeptHolder>(true).size(), 1u);
            EXPECT_EQ(SceneObject::find("Holder"), &holder->object());
            EXPECT_EQ(SceneObject::find("Holder/Music"), &music->object());
            EXPECT_EQ(playing_sources(), 1u);
            w.frames(2);
            EXPECT_EQ(KeptHolder::first.get(), holder);
            EXPECT_EQ(find_objects_of_type<AudioSource>(true).size(), 1u);
            EXPECT_EQ(playing_sources(), 1u);
            EXPECT_EQ(music->play_count(), 1u);
        }
        // The copies, and what they carried, were created and destroyed, and nothing else.
        for (const char* who : {"copy", "copy-music"}) {
            for (const Event& e : events_of(who))
                EXPECT_TRUE(e.hook == Hook::Create || e.hook == Hook::Destroy) << describe(e);
            EXPECT_EQ(events_of(who).size(), 6u) << history(who);
        }
        int begins = 0;
        for (const Event& e : events_of("holder")) begins += e.hook == Hook::Begin;
        EXPECT_EQ(begins, 1);
        KeptHolder::first = {};
    };
    for (const Case& c : cases) check(c);
}

// Removes its own object in its creation step.
class SelfRemover : public Behaviour {
  public:
    void on_create() override { SceneObject::destroy(&object()); }
};

TEST(RemovedBeforeBegin, NeverBeginsRunsOrPlaysAndIsNotFoundOnceRemoved) {
    // The doomed object: a Recorder "doomed" and a child playing music automatically; with
    // `self_removing`, a behaviour before the Recorder removes the object in its creation step.
    auto make_doomed = [](bool active, bool self_removing = false) {
        SceneObject* o = SceneObject::create("Doomed").get();
        o->set_active(active);
        if (self_removing) o->add_component<SelfRemover>();
        o->add_component<Recorder>("doomed");
        SceneObject* m = SceneObject::create("Music", &o->transform()).get();
        auto& src = m->add_component<AudioSource>();
        src.clip = std::make_shared<AudioClip>(AudioClip{"music", 100});
        src.play_on_awake = true;
        return o;
    };
    class Remover : public Behaviour {
      public:
        std::function<void()> act;
        bool done = false;
        void on_update() override {
            if (!std::exchange(done, true)) act();
        }
    };
    class Killer : public Behaviour {
      public:
        SceneObject* target = nullptr;
        void on_create() override { SceneObject::destroy(target); }
    };
    using Check = std::function<void()>;
    // Runs `act` in an every-frame hook, then `check` right after it, in the same hook.
    auto in_update = [](LoopWorld& w, std::function<void()> act, const Check& check) {
        SceneObject::create("remover").get()->add_component<Remover>().act = [act, check] {
            act();
            check();
        };
        w.frames(1);
    };
    struct Case {
        const char* how;
        // Makes it and removes it before its scene begin, then runs the check at once.
        std::function<void(LoopWorld&, const Check&)> run;
        bool enabled_first;  // it was created and enabled before the removal was asked for
    };
    const Case cases[] = {
        {"removed in its own creation step, in a scene",
         [make_doomed](LoopWorld& w, const Check& check) {
             w.world.register_scene("S", [make_doomed] { make_doomed(true, true); });
             w.world.load_now("S");
             check();
         },
         false},
        {"removed in its own creation step, a copy made in an every-frame hook",
         [make_doomed, in_update](LoopWorld& w, const Check& check) {
             in_update(
                 w,
                 [make_doomed] {
                     engine::CreationBatch copy;
                     make_doomed(true, true);
                 },
                 check);
         },
         false},
        {"removed by an earlier creation step of its scene",
         [make_doomed](LoopWorld& w, const Check& check) {
             w.world.register_scene("S", [make_doomed] {
                 auto& killer = SceneObject::create("killer").get()->add_component<Killer>();
                 killer.target = make_doomed(true);
             });
             w.world.load_now("S");
             check();
         },
         false},
        {"created and removed in one every-frame hook",
         [make_doomed, in_update](LoopWorld& w, const Check& check) {
             in_update(
                 w, [make_doomed] { SceneObject::destroy(make_doomed(true)); }, check);
         },
         true},
        {"activated and removed in one every-frame hook",
         [make_doomed, in_update](LoopWorld& w, const Check& check) {
             SceneObject* d;
             {
                 engine::CreationBatch batch;
                 d = make_doomed(false);
             }
             in_update(
                 w,
                 [d] {
                     d->set_active(true);
                     SceneObject::destroy(d);
                 },
                 check);
         },
         true},
        {"its parent removed right after it was created",
         [make_doomed, in_update](LoopWorld& w, const Check& check) {
             in_update(
                 w,
                 [make_doomed] {
                     SceneObject* parent = SceneObject::create("Parent").get();
                     make_doomed(true)->transform().set_parent(&parent->transform());
                     SceneObject::destroy(parent);
                 },
                 check);
         },
         true},
    };
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.how);
        LoopWorld w;
        std::vector<Handle<AudioSource>> sources;
        bool checked = false;
        c.run(w, [&] {
            checked = true;
            // At once: no longer found by name, path or type.
            EXPECT_EQ(SceneObject::find("Doomed"), nullptr);
            EXPECT_EQ(SceneObject::find("Doomed/Music"), nullptr);
            EXPECT_EQ(SceneObject::find("Parent/Doomed"), nullptr);
            EXPECT_TRUE(find_objects_of_type<Recorder>(true).empty());
            EXPECT_TRUE(find_objects_of_type<AudioSource>(true).empty());
            for (auto& o : w.world.objects())
                for (auto* s : o->get_components<AudioSource>())
                    sources.push_back(s->handle<AudioSource>());
        });
        ASSERT_TRUE(checked);
        ASSERT_EQ(sources.size(), 1u);
        if (sources[0]) {
            EXPECT_FALSE(sources[0]->is_playing());
        }
        w.frames(2);
        EXPECT_FALSE(sources[0]) << "gone at the end of the frame";
        std::vector<Hook> hooks;
        for (const Event& e : events_of("doomed")) hooks.push_back(e.hook);
        const std::vector<Hook> expected =
            c.enabled_first
                ? std::vector<Hook>{Hook::Create, Hook::Enable, Hook::Disable, Hook::Destroy}
                : std::vector<Hook>{Hook::Create, Hook::Destroy};
        EXPECT_EQ(hooks, expected) << history("doomed");
    };
    for (const Case& c : cases) check(c);
}

// The copy left after removing itself finishes its creation step and is gone with the frame.
TEST(RemovedBeforeBegin, HandlesReadAbsentAtTheEndOfThatFrame) {
    KeptHolder::first = {};
    LoopWorld w;
    w.world.register_scene("Menu", build_menu);
    w.world.load_now("Menu");
    w.frames(1);
    w.world.load_now("Menu");
    Handle<SceneObject> copy;
    for (auto& o : w.world.objects())
        if (o->name() == "Holder" && o.get() != &KeptHolder::first->object()) copy = o->handle();
    ASSERT_TRUE(copy);  // until the frame ends
    w.frames(1);
    EXPECT_FALSE(copy);
    KeptHolder::first = {};
}

// ------------------------------------------------------------------ point 4

enum class Removed { Behaviour, Object, Parent };
const char* name_of(Removed r) {
    switch (r) {
        case Removed::Behaviour:
            return "Behaviour";
        case Removed::Object:
            return "Object";
        case Removed::Parent:
            return "Parent";
    }
    return "?";
}

class RemovedDuringAPass : public ::testing::TestWithParam<std::tuple<Where, Removed>> {};

TEST_P(RemovedDuringAPass, RunsNoHookAgainAndItsNeighbourRunsOn) {
    const auto [where, removed] = GetParam();
    LoopWorld w;
    std::optional<Stage> stage;
    SceneObject *parent, *victim_obj;
    Recorder* victim;
    {
        engine::CreationBatch batch;
        make_zone("Zone", {0, 0, 0});
        stage.emplace(w.world, where);
        parent = SceneObject::create("Parent").get();
        parent->transform().set_position({-10, 0, 0});
        victim_obj = make_floating_body("Victim", {-10, 0, 0});
        victim_obj->transform().set_parent(&parent->transform());
        victim = &victim_obj->add_component<Recorder>("victim");
        victim_obj->add_component<Recorder>("neighbour");
    }
    stage->actor->act = [&] {
        switch (removed) {
            case Removed::Behaviour:
                SceneObject::destroy(victim);
                break;
            case Removed::Object:
                SceneObject::destroy(victim_obj);
                break;
            case Removed::Parent:
                SceneObject::destroy(parent);
                break;
        }
        victim_obj->transform().set_position({0, 0, 0});  // into the zone: a contact comes
    };
    w.frames(6);
    Actor& actor = *stage->actor;
    ASSERT_TRUE(actor.done);
    SCOPED_TRACE("removed at " + std::to_string(actor.at.frame) + "/" +
                 std::to_string(actor.at.phase) + "/" + std::to_string(actor.at.sub) + ": " +
                 history("victim"));
    for (const Event& e : events_of("victim"))
        if (e.when > actor.at) {
            EXPECT_FALSE(is_loop_hook(e.hook)) << describe(e);
            if (e.hook == Hook::Disable || e.hook == Hook::Destroy) {
                EXPECT_EQ(e.when.frame, actor.at.frame) << describe(e);
                EXPECT_EQ(e.when.phase, static_cast<int>(Phase::EndOfFrame)) << describe(e);
            }
        }
    const std::vector<Event> victim_events = events_of("victim");
    ASSERT_FALSE(victim_events.empty());
    EXPECT_EQ(victim_events.back().hook, Hook::Destroy);
    // The neighbour on the same object runs on when only the behaviour went.
    const std::vector<Event> neighbour = events_of("neighbour");
    auto later = [&](Hook h) {
        return std::count_if(neighbour.begin(), neighbour.end(),
                             [&](auto& e) { return e.hook == h && e.when > actor.at; });
    };
    if (removed == Removed::Behaviour) {
        EXPECT_GT(later(Hook::Update), 0);
        EXPECT_EQ(later(Hook::Trigger), 1);
    } else {
        for (const Event& e : neighbour) {
            if (e.when > actor.at) {
                EXPECT_FALSE(is_loop_hook(e.hook)) << describe(e);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlaceInTheFrame, RemovedDuringAPass,
                         ::testing::Combine(::testing::ValuesIn(kEveryWhere),
                                            ::testing::Values(Removed::Behaviour, Removed::Object,
                                                              Removed::Parent)),
                         [](const auto& info) {
                             return std::string(name_of(std::get<0>(info.param))) + "_" +
                                    name_of(std::get<1>(info.param));
                         });

}  // namespace
