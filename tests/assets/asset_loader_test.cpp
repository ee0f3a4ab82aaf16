// The asset loader: copies of cached templates with their behaviours set up before creation,
// and errors that name the file and the place in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/vehicle/VehicleSetup.h"
#include "harness/Bounded.h"
#include "net/TinyPng.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "play/PlayClasses.h"
#include "play/TrackProps.h"

namespace fs = std::filesystem;

namespace {

// Records what its fields were when its creation step ran.
class Probe : public Behaviour {
  public:
    float speed = 0;
    std::string label;
    SceneObject* target = nullptr;
    // No test here gives speed a value of -1, so -1 still standing means that the creation step
    // has not run.
    float speed_at_create = -1;
    int creations = 0;
    // Called last in on_create, after speed and the count are recorded, so a test can act from
    // inside a creation step, for instance by loading another asset there.
    std::function<void()> on_created;
    void on_create() override {
        speed_at_create = speed;
        ++creations;
        if (on_created) on_created();
    }
};

// Gives each test its own asset folder, world and loader. A test writes JSON files with write(),
// loads them by a name such as "T/a", and compares messages against file(), which must build the
// same path as the loader does. The world is declared before the loader, so the loader is
// destroyed while the world still exists.
struct Loader : ::testing::Test {
    fs::path dir;
    engine::World world;
    engine::AssetLoader loader;

    void SetUp() override {
        // The process id and the test's name together keep test processes that run at the same
        // time out of each other's folders.
        dir = fs::temp_directory_path() /
              ("bus_assets_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creates the "T" subfolder too: an ofstream makes no folders, so without it write("T/a",
        // ...) would silently produce no file.
        fs::create_directories(dir / "T");
        loader.set_root(dir.string());
        // Makes this loader the one behind the static Assets::instantiate, which the test of
        // nested creation calls from inside a creation step.
        loader.install();
        engine::register_vehicle_behaviours();
        register_play_classes();
        // The factory adds the component and fills its fields; on_create comes only later, which
        // is what lets speed_at_create see the value from the file.
        BehaviourRegistry::add("Probe", [](SceneObject& o, const FieldReader& f) -> Behaviour& {
            auto& p = o.add_component<Probe>();
            // The order of these reads is the order in which bad fields are reported: a file with
            // both speed and label wrong must name speed first, as the test of several faults
            // expects.
            p.speed = f.get_float("speed", 0);
            p.label = f.get_string("label", "");
            // target is optional, and asking first keeps a file without it free of an error; the
            // pointer then stays null. A path that is given but leads nowhere fails the load.
            if (f.has("target")) p.target = f.get_object("target");
            return p;
        });
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& name) const { return (dir / (name + ".json")).string(); }
    // Replaces a file that already exists. The stream is a temporary, so it is flushed and closed
    // at the end of the statement, before a loader can open the file.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(file(name)) << text;
    }
};

TEST_F(Loader, CopiesTheTreeWithFieldsSetBeforeCreation) {
    write("T/a", R"({
      "materials": {"Glow": [1, 0, 0.5]},
      "root": {"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0],
        "children": [
          {"name": "Deck", "tag": "Obstacle", "layer": 3, "scale": [2, 1, 1],
           "shape": {"kind": "cylinder", "size": [2, 1, 2], "material": "Glow"},
           "collider": {"shape": "capsule", "radius": 0.7, "height": 3, "direction": 2, "trigger": true, "enabled": false}},
          {"name": "Hidden", "active": false, "behaviours": [{"class": "Probe", "fields": {"speed": 1}}]},
          {"name": "Lamp", "shape": {"material": "Glow"}}
        ],
        "rigidbody": {"mass": 50, "kinematic": true, "gravity": false},
        "behaviours": [{"class": "Probe", "fields": {"speed": 7.5, "label": "hi", "target": "Deck"}}]}})");
    std::string error;
    SceneObject* a = loader.instantiate("T/a", error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_LT(Vec3::distance(a->transform().position(), {1, 2, 3}), 1e-5f);
    // Rotation is in degrees: a quarter turn about Y takes forward from the Z axis to +X. The
    // comparison has a tolerance because the sine and cosine of the turn are not exact in floats.
    EXPECT_LT(Vec3::distance(a->transform().forward(), {1, 0, 0}), 1e-5f);
    auto* probe = a->get_component<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->creations, 1);
    EXPECT_FLOAT_EQ(probe->speed_at_create, 7.5f);  // fields were in place before on_create
    EXPECT_EQ(probe->label, "hi");
    SceneObject* deck =
        a->transform().find("Deck") ? &a->transform().find("Deck")->object() : nullptr;
    ASSERT_NE(deck, nullptr);
    // The path "Deck" in the file has to end at the child of this very copy, so the field can only
    // be filled once the tree's objects can be found by path.
    EXPECT_EQ(probe->target, deck);
    EXPECT_EQ(deck->tag(), "Obstacle");
    EXPECT_EQ(deck->layer(), 3);
    auto* col = deck->get_component<Collider>();
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->shape, ColliderShape::Capsule);
    EXPECT_FLOAT_EQ(col->radius, 0.7f);
    EXPECT_EQ(col->direction, 2);
    EXPECT_TRUE(col->is_trigger);
    EXPECT_FALSE(col->enabled());
    auto* rb = a->get_component<RigidBody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->is_kinematic());
    EXPECT_FALSE(rb->use_gravity);
    EXPECT_FLOAT_EQ(rb->mass, 50);
    // An inactive object's behaviour waits for its first activation.
    SceneObject* hidden = &a->transform().find("Hidden")->object();
    EXPECT_EQ(hidden->get_component<Probe>()->creations, 0);
    hidden->set_active(true);
    EXPECT_EQ(hidden->get_component<Probe>()->creations, 1);
    // A named material is shared, by the objects of a copy and by every copy of the template.
    SceneObject* b = loader.instantiate("T/a");
    ASSERT_NE(b, nullptr);
    // The materials are compared by pointer, not by colour: Deck and Lamp, and the Deck of the
    // second copy, hold one object. Changing its colour through one of them therefore changes them
    // all.
    auto mat = deck->get_component<MeshRenderer>()->material;
    EXPECT_EQ(mat, a->transform().find("Lamp")->object().get_component<MeshRenderer>()->material);
    EXPECT_EQ(mat, b->transform().find("Deck")->object().get_component<MeshRenderer>()->material);
    // The file gives three components, [1, 0, 0.5]; the alpha left out becomes 1.
    EXPECT_EQ(mat->color(), Color(1, 0, 0.5f, 1));
}

TEST_F(Loader, TemplatesAreParsedOnceAndCached) {
    write("T/c", R"({"root": {"name": "First"}})");
    ASSERT_NE(loader.instantiate("T/c"), nullptr);
    // Changes the file under the loader after its first read. The next copy must still be called
    // "First", which shows that it came from the cached template and not from the disk.
    write("T/c", R"({"root": {"name": "Second"}})");
    SceneObject* again = loader.instantiate("T/c");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name(), "First");
    EXPECT_TRUE(loader.exists("T/c"));
    EXPECT_FALSE(loader.exists("T/none"));
}

TEST_F(Loader, ACopyMadeDuringAnotherCreationStepIsCreatedAtOnce) {
    write(
        "T/inner",
        R"({"root": {"name": "Inner", "behaviours": [{"class": "Probe", "fields": {"speed": 2}}]}})");
    // The start value tells failures apart: -1 means the callback never ran, -2 that the inner
    // load gave null, and 0 that the inner copy was made but its creation step was put off.
    int inner_creations_seen = -1;
    {
        // Host's creation step has to wait until on_created is assigned, which happens after
        // add_component. The batch holds the step back and lets it run when the scope closes, so
        // the result is checked outside the braces.
        engine::CreationBatch outer;  // as a scene build holds one
        SceneObject* host = SceneObject::create("Host").get();
        auto& p = host->add_component<Probe>();
        p.on_created = [&] {
            // This runs while the outer batch is finishing. The inner copy must have had its own
            // creation step by the time instantiate returns, not be queued behind the objects of
            // the outer batch.
            SceneObject* inner = Assets::instantiate("T/inner");
            inner_creations_seen = inner ? inner->get_component<Probe>()->creations : -2;
        };
    }
    EXPECT_EQ(inner_creations_seen, 1);
}

// Each bad file: the copy fails, null comes back, the error is logged and names the file and
// the JSON pointer of the place.
TEST_F(Loader, BadDataFailsCleanlyNamingFileAndPlace) {
    // place and what are searched for separately in one message. An empty place is found in every
    // string, so the missing file case checks only the file name and the fault.
    struct Case {
        const char* label;
        const char* json;  // null: no file at all
        const char* place;
        const char* what;
    };
    const Case cases[] = {
        {"missing file", nullptr, "", "file not found"},
        {"bad JSON", "{\n  \"root\": {\"name\": \"A\",,\n}}", "line 2, column", "not valid JSON"},
        {"wrong type", R"({"root": {"name": "A", "position": [0, "1", 0]}})", "/root/position/1",
         "expected a number"},
        {"number as a string in a field",
         R"({"root": {"name": "A", "behaviours": [{"class": "Rotate", "fields": {"Y": "90"}}]}})",
         "/root/behaviours/0/fields/Y", "expected a number"},
        {"unknown behaviour",
         R"({"root": {"name": "A", "children": [{"name": "B", "behaviours": [{"class": "SteamEngine"}]}]}})",
         "/root/children/0/behaviours/0/class", "unknown behaviour class \"SteamEngine\""},
        {"unknown field",
         R"({"root": {"name": "A", "behaviours": [{"class": "Rotate", "fields": {"Yaw": 9}}]}})",
         "/root/behaviours/0/fields/Yaw", "unknown field"},
        {"unknown key", R"({"root": {"name": "A", "colider": {}}})", "/root/colider",
         "unknown key"},
        {"unknown shape", R"({"root": {"name": "A", "shape": {"kind": "cone"}}})",
         "/root/shape/kind", "unknown shape kind"},
        {"unknown collider shape", R"({"root": {"name": "A", "collider": {"shape": "mesh"}}})",
         "/root/collider/shape", "unknown collider shape"},
        {"negative size",
         R"({"root": {"name": "A", "children": [{"name": "R", "collider": {"size": [12, -1.5, 40]}}]}})",
         "/root/children/0/collider/size/1", "must not be negative"},
        {"huge number", "{\"root\": {\"name\": \"A\",\n \"position\": [0, 1e999, 0]}}",
         "line 2, column 18", "number overflow"},
        {"large number", R"({"root": {"name": "A", "position": [0, 1e300, 0]}})",
         "/root/position/1", "out of range"},
        {"mass 0", R"({"root": {"name": "A", "rigidbody": {"mass": 0}}})", "/root/rigidbody/mass",
         "greater than 0"},
        {"bus mass 0",
         R"({"root": {"name": "Bus", "rigidbody": {"mass": 100}, "behaviours": [{"class": "VehicleController", "fields": {"mass": 0}}]}})",
         "/root/behaviours/0/fields/mass", "greater than"},
        {"material missing", R"({"root": {"name": "A", "shape": {"material": "Nope"}}})",
         "/root/shape/material", "no material"},
        {"object path missing",
         R"({"root": {"name": "A", "behaviours": [{"class": "Probe", "fields": {"target": "B/C"}}]}})",
         "/root/behaviours/0/fields/target", "no object \"B/C\""},
        {"no root", R"({"materials": {}})", "the top level", "missing \"root\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // c refers to an element of the array, so the subtraction gives its index. Every case gets
        // a file name of its own, and a result kept from one case cannot answer for another.
        std::string name = std::string("T/bad_") + std::to_string(&c - cases);
        if (c.json) write(name, c.json);
        size_t objects_before = world.objects().size();
        LogCapture log;
        std::string error;
        EXPECT_EQ(loader.instantiate(name, error), nullptr);
        EXPECT_NE(error.find(file(name)), std::string::npos) << error;
        EXPECT_NE(error.find(c.place), std::string::npos) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        // This has to stand before the second load below: one capture covers both calls, and the
        // overload without an error parameter does write to the log.
        EXPECT_FALSE(log.contains(c.what)) << "the caller reports it, so it is not logged too";
        // last_error is set even when the caller takes the error itself, and holds the same text.
        EXPECT_EQ(loader.last_error(), error);
        EXPECT_EQ(loader.instantiate(name), nullptr);
        EXPECT_TRUE(log.contains(c.what)) << "without an error out, the error is logged";
        // Nothing of a failed copy stays in the scene after the frame.
        world.frame(1.0f / 60);
        EXPECT_EQ(world.objects().size(), objects_before);
        // The same load fails the same way again.
        std::string again;
        EXPECT_EQ(loader.instantiate(name, again), nullptr);
        EXPECT_EQ(again, error);
    }
}

// A file with several faults reports the first one met in a fixed order: unknown keys before
// values (the first key in sorted order), then the values in the order the reader takes them.
TEST_F(Loader, SeveralFaultsReportTheFirstInAFixedOrder) {
    struct Case {
        const char* label;
        const char* json;
        const char* first;  // "<place>: <what>" of the error reported
    };
    // Written order does not count: "alpha" is reported although "zeta" comes first in the file,
    // and position is read before scale. Unknown keys come first only within one JSON object: the
    // root's bad name wins over the unknown key in its shape, because the shape is read later.
    // "(and 1 more)" counts the bad label after the bad speed.
    const Case cases[] = {
        {"unknown key and a bad value",
         R"({"root": {"name": "A", "position": [0, "x", 0], "zzz": 1}})",
         "/root/zzz: unknown key \"zzz\""},
        {"two unknown keys", R"({"root": {"name": "A", "zeta": 1, "alpha": 2}})",
         "/root/alpha: unknown key \"alpha\""},
        {"two unknown keys of a component",
         R"({"root": {"name": "A", "children": [{"name": "B", "text": {"size": 3, "bold": 1, "colour": 2}}]}})",
         "/root/children/0/text/colour: unknown key \"colour\""},
        {"bad values in two fields",
         R"({"root": {"name": "A", "scale": [1, 0, 1], "position": [0, "x", 0]}})",
         "/root/position/1: expected a number, got a string"},
        {"bad values in two fields of a component",
         R"({"root": {"name": "A", "collider": {"radius": -1, "size": [1, -2, 1]}}})",
         "/root/collider/size/1: must not be negative (got -2.000000)"},
        {"a bad value before an unknown key below it",
         R"({"root": {"name": 5, "shape": {"colour": [1, 1, 1]}}})",
         "/root/name: expected a string, got a number"},
        {"bad values in two behaviour fields",
         R"({"root": {"name": "A", "children": [{"name": "B", "behaviours": [{"class": "Probe", "fields": {"speed": true, "label": 3}}]}]}})",
         "/root/children/0/behaviours/0/fields/speed: expected a number, got a boolean (and 1 "
         "more)"},
        {"a binding that is no call",
         R"({"root": {"name": "A", "rect": {}, "button": {"on_click": ["A:Probe.Go", {"call": "nothing"}]}}})",
         "/root/button/on_click/1/call: expected \"<path>:<Class>.<Operation>\", got \"nothing\""},
        {"a binding to no object",
         R"({"root": {"name": "A", "rect": {}, "button": {"on_click": ["X:Probe.Go"]}}})",
         "/root/button/on_click/0: no object \"X\" in this file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = std::string("T/faults_") + std::to_string(&c - cases);
        write(name, c.json);
        std::string error;
        EXPECT_EQ(loader.instantiate(name, error), nullptr);
        // The whole message is compared here, not parts of it, so a change of wording or of the
        // order of reading shows up at once.
        EXPECT_EQ(error, file(name) + ": at " + c.first);
    }
}

TEST_F(Loader, BadCopyRunsNoCreationStep) {
    // The first behaviour is fine, the second has a bad field: the first must not start.
    write("T/half", R"({"root": {"name": "A", "behaviours": [
        {"class": "Probe", "fields": {"speed": 1}}, {"class": "Rotate", "fields": {"X": true}}]}})");
    LogCapture log;
    std::string error;
    EXPECT_EQ(loader.instantiate("T/half", error), nullptr);
    EXPECT_NE(error.find("/root/behaviours/1/fields/X"), std::string::npos) << error;
    // Passes both when the failed copy left no Probe behind and when one is still waiting to be
    // removed; what counts is that none was started.
    for (Probe* p : find_objects_of_type<Probe>(true)) EXPECT_EQ(p->creations, 0);
    // check gives the same message as a failed instantiate, so a file can be tested without asking
    // for a copy.
    EXPECT_EQ(loader.check("T/half"), error);
}

TEST_F(Loader, LevelInfoReadsCheckpointsAndReward) {
    // Readable before the classes its objects use are registered.
    write("T/level",
          R"({"checkpoints": [{"position": [0, 2.5, 100], "yaw": 90}, {"position": [5, 2.5, 200]}],
              "reward": 750, "root": {"name": "Level", "behaviours": [{"class": "NotYet"}]}})");
    engine::LevelInfo info = loader.level_info("T/level");
    ASSERT_TRUE(info.ok()) << info.error;
    ASSERT_EQ(info.checkpoints.size(), 2u);
    EXPECT_EQ(info.checkpoints[0].position, Vec3(0, 2.5f, 100));
    EXPECT_FLOAT_EQ(info.checkpoints[0].yaw, 90);
    // The second checkpoint has no yaw, and a missing yaw reads as 0.
    EXPECT_FLOAT_EQ(info.checkpoints[1].yaw, 0);
    EXPECT_EQ(info.reward, 750);
    // A copy, or a check, still needs every class.
    EXPECT_NE(loader.check("T/level").find(
                  "/root/behaviours/0/class: unknown behaviour class \"NotYet\""),
              std::string::npos);

    // This checkpoint has a yaw but no position. A key that is absent has no place of its own, so
    // the message points at the checkpoint that lacks it.
    write("T/badlevel", R"({"checkpoints": [{"yaw": 3}], "root": {"name": "L"}})");
    // The free function takes the root folder as an argument and needs no loader object.
    info = engine::load_level_info("T/badlevel", dir.string());
    EXPECT_FALSE(info.ok());
    EXPECT_NE(info.error.find("/checkpoints/0"), std::string::npos) << info.error;
}

// A template read ahead on a worker is what a read at the time of the load gives: the same
// objects, the same errors, and the images shared with the loader's other templates, whether
// the loader decoded them before the worker started or while it ran.
TEST_F(Loader, ReadAheadGivesWhatAReadAtTheLoadGives) {
    fs::copy_file(fs::path(BUS_ASSET_DIR) / "Textures/coin.png", dir / "T/coin.png");
    const std::string with_image =
        R"({"root": {"name": "A", "position": [1, 2, 3], "rect": {}, "raw_image": {"texture": "T/coin.png"}}})";
    for (const char* name : {"T/a", "T/b", "T/c"}) write(name, with_image);
    write("T/bad",
          R"({"root": {"name": "B", "children": [{"name": "C", "shape": {"kind": "cone"}}]}})");
    write("T/broken", R"({"root": {"name": "B", )");
    // A second loader on the same folder that never reads ahead; its messages are the standard
    // that those of the reading loader must match exactly.
    engine::AssetLoader fresh(dir.string());
    const char* bad[] = {"T/bad", "T/broken", "T/missing"};
    // Gives null for a null object or one without a RawImage. The ASSERT on the first copy's
    // texture matters for that reason: two nulls would compare equal further down and prove
    // nothing.
    auto texture_of = [](SceneObject* o) {
        return o && o->get_component<RawImage>() ? o->get_component<RawImage>()->texture : nullptr;
    };

    // One good file and three that fail in different ways: a bad value, broken JSON and no file at
    // all. A failure on the worker must be kept and handed over at the later check, not lost.
    loader.read_ahead({"T/b", "T/bad", "T/broken", "T/missing"});
    for (const char* path : bad) EXPECT_EQ(loader.check(path), fresh.check(path)) << path;
    EXPECT_NE(loader.check("T/bad").find("/root/children/0/shape/kind"), std::string::npos);
    SceneObject* a = loader.instantiate("T/a");  // decodes the image while T/b is read ahead
    ASSERT_TRUE(texture_of(a));
    SceneObject* b = loader.instantiate("T/b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->transform().local_position(), Vec3(1, 2, 3));
    // Same pointer, so the picture exists once even though the worker and the direct load of T/a
    // may both have needed it at the same time.
    EXPECT_EQ(texture_of(b), texture_of(a));
    // The other order: the image is already decoded when the worker takes up T/c, and must be
    // reused.
    loader.read_ahead({"T/c", "T/a"});  // T/a is cached: nothing to read
    EXPECT_EQ(texture_of(loader.instantiate("T/c")), texture_of(a));
    // What is being read ahead is dropped with the cache.
    loader.read_ahead({"T/bad"});
    loader.clear_cache();
    EXPECT_EQ(loader.check("T/bad"), fresh.check("T/bad"));
}

TEST_F(Loader, MapPoolingPathIsCheckedWhenTheAnchorIsLookedUp) {
    write(
        "T/sec",
        R"({"root": {"name": "S", "behaviours": [{"class": "MapPooling", "fields": {"path": "9/End"}}],
                                "children": [{"name": "End", "position": [0, 0, 50]}]}})");
    // The load succeeds although nothing is called "9" yet: the path is a plain text field to the
    // loader, unlike Probe's target, which is resolved while loading.
    SceneObject* s = loader.instantiate("T/sec");
    ASSERT_NE(s, nullptr);
    auto* mp = s->get_component<MapPooling>();
    ASSERT_NE(mp, nullptr);
    LogCapture log;
    mp->FindFinishPoint();
    EXPECT_EQ(mp->finishPoint, nullptr);
    EXPECT_TRUE(log.contains("T/sec")) << "names the section's file";
    EXPECT_TRUE(log.contains("9/End"));
    // The first part of the path is the section's own name. Renamed from "S" to "9", the section
    // makes "9/End" lead to its child End.
    s->set_name("9");  // once the path exists, it is found
    mp->FindFinishPoint();
    EXPECT_EQ(mp->finishPoint, s->transform().find("End"));
}

}  // namespace

// Hostile files: each is refused with the usual "<file>: at <place>: <what>", no crash, no
// flood of output.
TEST_F(Loader, FilesBeyondTheLimitsAreRefusedNamingThePlace) {
    // Writes open n times, then inner, then close n times: with {"a": as the opening, n = 2 and
    // inner 1 the result is {"a": {"a": 1}}. Reserving the full length first avoids repeated
    // copying when n is 1,000,000.
    auto nest = [](const std::string& open, const std::string& close, size_t n,
                   const std::string& inner) {
        std::string s;
        s.reserve(n * (open.size() + close.size()) + inner.size());
        for (size_t i = 0; i < n; ++i) s += open;
        s += inner;
        for (size_t i = 0; i < n; ++i) s += close;
        return s;
    };
    // Builds a root with n children named o0, o1 and so on. extra is put after each name and must
    // begin with its own comma, as in {"name": "o0", "rigidbody": {"mass": 1}}.
    auto objects = [](size_t n, const std::string& extra) {
        std::string s = R"({"root": {"name": "R", "children": [)";
        for (size_t i = 0; i < n; ++i)
            s += (i ? "," : "") + std::string(R"({"name": "o)") + std::to_string(i) + "\"" + extra +
                 "}";
        return s + "]}}";
    };
    struct Case {
        const char* label;
        std::string json;
        const char* place;
        const char* what;
    };
    const std::string deep_children =
        R"({"root": )" + nest(R"({"name": "n", "children": [)", "]}", 30000, "") + "}";
    const std::string deep_fields =
        R"({"root": {"name": "A", "behaviours": [{"class": "Rotate", "fields": )" +
        nest(R"({"a": )", "}", 1000000, "1") + "}]}}";
    // Several cases sit one past a limit: 257 levels against 256, 50001 children against 50000,
    // and 501 bodies against 500, where index 500 in the pointer is the 501st child. The very deep
    // files must be turned away for their nesting, before recursion over them could use up the
    // stack.
    const Case cases[] = {
        {"children 30,000 deep", deep_children, "/root/children/0/children/0/", "nested more than"},
        {"objects 257 levels deep",
         R"({"root": )" + nest(R"({"name": "n", "children": [)", "]}", 257, "") + "}",
         "/children/0/children/0", "objects nested more than 256 levels"},
        {"fields 1,000,000 deep", deep_fields, "/root/behaviours/0/fields/a/a/",
         "nested more than"},
        {"too many objects", objects(50001, ""), "/root/children", "more than 50000 objects"},
        {"too many dynamic bodies", objects(501, R"(, "rigidbody": {"mass": 1})"),
         "/root/children/500/rigidbody", "more than 500 dynamic rigid bodies"},
        {"a long text", R"({"root": {"name": ")" + std::string(10'000'000, 'x') + "\"}}",
         "/root/name", "a text of 10000000 bytes"},
        {"a long key", R"({"root": {")" + std::string(5000, 'k') + R"(": 1}})", "/root",
         "a key of 5000 bytes"},
        {"a file too large",
         R"({"root": {"name": "A"}, "reward": 1)" + std::string(17 * 1024 * 1024, ' ') + "}",
         "the top level", "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = std::string("T/limit_") + std::to_string(&c - cases);
        write(name, c.json);
        std::string error;
        EXPECT_EQ(loader.instantiate(name, error), nullptr);
        // rfind with position 0 looks only at the start of the string, so this means "begins with"
        // and does not search the rest of the message.
        EXPECT_EQ(error.rfind(file(name) + ": at ", 0), 0u) << error.substr(0, 300);
        EXPECT_NE(error.find(c.place), std::string::npos) << error.substr(0, 300);
        EXPECT_NE(error.find(c.what), std::string::npos) << error.substr(0, 300);
        EXPECT_LT(error.size(), 600u) << "a short message, whatever the file holds";
    }
}

// Images are read as data files are: a pipe, a device or a huge file in place of either is
// refused at once (none of them blocks the load or fills the memory), and only a PNG or JPEG
// whose header gives a picture within the caps is decoded: a cut high-dynamic-range image,
// which would send the decoder into an endless loop, never reaches it.
TEST_F(Loader, PipesDevicesHugeFilesAndOtherImageKindsAreRefusedAtOnce) {
    // 49 bytes: the header, then a run-length scanline cut after its first four bytes.
    const std::string hdr_cut =
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n" + std::string("\x02\x02\x00\x08", 4);
    std::string huge_png = tiny_png(2, 2);
    // In a PNG the width is the four bytes from offset 16, highest byte first: 0x000186a0 is
    // 100000. The length 4 is passed because the first byte is zero, and a plain literal would end
    // there. The height stays 2, hence "100000 x 2" below.
    huge_png.replace(16, 4, std::string("\x00\x01\x86\xa0", 4));  // a width of 100000
    std::ofstream(dir / "T/cut.hdr", std::ios::binary) << hdr_cut;
    std::ofstream(dir / "T/huge.png", std::ios::binary) << huge_png;
    fs::copy_file(fs::path(BUS_ASSET_DIR) / "Textures/coin.png", dir / "T/coin.png");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here; the loader has to look at the kind of file before it opens or reads it.
    ASSERT_EQ(mkfifo((dir / "T/pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "T/pipe.json").c_str(), 0600), 0);
    // The link itself is harmless to follow, but its target never comes to an end, so the kind
    // that counts is that of the target.
    fs::create_symlink("/dev/zero", dir / "T/zero.png");
    fs::create_symlink("/dev/zero", dir / "T/zero.json");
    // resize_file works only on a file that exists, so an empty one is made first. It then grows
    // to 1 GiB, far above the 16777216 bytes that the message names.
    std::ofstream(dir / "T/sparse.png").close();
    fs::resize_file(dir / "T/sparse.png", 1ull << 30);  // a hole: nothing on the disk
    struct Case {
        const char* asset;  // a data file of that name, or the image of a data file
        const char* image;  // null: the data file itself is the fault
        const char* what;
    };
    const Case cases[] = {
        {"T/pipe", nullptr, "not a regular file"},
        {"T/zero", nullptr, "not a regular file"},
        {"T/with_pipe", "T/pipe.png", "/root/image/texture: \"T/pipe.png\" is not a regular file"},
        {"T/with_zero", "T/zero.png", "/root/image/texture: \"T/zero.png\" is not a regular file"},
        {"T/with_sparse", "T/sparse.png",
         "/root/image/texture: \"T/sparse.png\" is larger than 16777216 bytes"},
        {"T/with_hdr", "T/cut.hdr",
         "/root/image/texture: \"T/cut.hdr\" is not an image (not a PNG or JPEG file)"},
        {"T/with_huge", "T/huge.png",
         "/root/image/texture: \"T/huge.png\" is not an image (an image of 100000 x 2 pixels, "
         "larger than 8192 pixels a side"},
        {"T/with_coin", "T/coin.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        // Without an image the asset is itself the pipe or the device made above. Writing to it
        // here would be wrong, and opening the pipe for writing would block, as it has no reader.
        if (c.image)
            write(c.asset,
                  std::string(R"({"root": {"name": "A", "rect": {}, "image": {"texture": ")") +
                      c.image + "\"}}}");
        std::string error;
        // A load that waits on a pipe would hang the whole run, so the call gets a time limit.
        // ASSERT ends the test if it is exceeded, since error then holds no result to compare.
        ASSERT_TRUE(game_test::returns_within([&] { error = loader.check(c.asset); }))
            << "the load does not return";
        // The coin is the counterexample: an ordinary PNG in the same kind of file must load, so
        // the refusals come from the images and not from the JSON around them.
        if (!c.what) {
            EXPECT_EQ(error, "");
            continue;
        }
        // Only the file name and a colon are required here, not ": at ", because a data file that
        // is itself a pipe or device has no place inside it to name.
        EXPECT_EQ(error.rfind(file(c.asset) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

TEST_F(Loader, WhatTheLimitsAllowStillLoads) {
    // 256 levels of objects, 500 dynamic bodies and a 4,096-byte text are all fine.
    std::string deep = R"({"root": )";
    // Each level opens an object and an array, so with the outer brace 256 levels nest 513
    // brackets deep. The limit on plain JSON nesting must leave room for that, or it would refuse
    // what the limit on objects allows.
    for (int i = 0; i < 256; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 256; ++i) deep += "]}";
    write("T/deep", deep + "}");
    std::string bodies = R"({"root": {"name": "R", "children": [)";
    for (int i = 0; i < 500; ++i)
        bodies += (i ? "," : "") + std::string(R"({"name": "b", "rigidbody": {"kinematic": )") +
                  (i == 0 ? "true" : "false") + "}}";
    bodies += R"(, {"name": "k", "rigidbody": {"kinematic": true}}]}})";
    write("T/bodies", bodies);
    write("T/text", R"({"root": {"name": "A", "tag": ")" + std::string(4096, 't') + "\"}}");
    // Written longer than the limit but shorter once read; brackets inside a text nest nothing.
    std::string escaped;
    // Each escape takes six characters in the file and becomes one "A": 24576 bytes written, 4096
    // once read. The limit has to be applied to the decoded text.
    for (int i = 0; i < 4096; ++i) escaped += "\\u0041";
    write("T/escaped", R"({"root": {"name": "A", "tag": ")" + escaped + "\"}}");
    write("T/brackets", R"({"root": {"name": "A", "tag": ")" + std::string(3000, '[') + "\"}}");
    for (const char* name : {"T/deep", "T/bodies", "T/text", "T/escaped", "T/brackets"}) {
        std::string error;
        EXPECT_NE(loader.instantiate(name, error), nullptr) << name << ": " << error.substr(0, 300);
    }
}

TEST_F(Loader, ErrorsQuoteShortPrintableExcerpts) {
    struct Case {
        const char* label;
        std::string json;
    };
    // The two control bytes arrive by different routes. The escaped one is valid JSON and turns
    // into a real control byte only in the decoded class name, which the error quotes; the raw one
    // is not allowed in a JSON string, so the parser's own message must be fit to print too.
    const Case cases[] = {
        {"a long unknown key",
         R"({"root": {"name": "A", ")" + std::string(4000, 'k') + R"(": 1}})"},
        {"a control byte in a class name",
         "{\"root\": {\"name\": \"A\", \"behaviours\": [{\"class\": \"Ro\\u001btate\"}]}}"},
        {"an unterminated long string", R"({"root": {"name": ")" + std::string(3'000'000, 'x')},
        {"a raw control byte", "{\"root\": {\"name\": \"A\x01\"}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = std::string("T/quote_") + std::to_string(&c - cases);
        write(name, c.json);
        std::string error;
        EXPECT_EQ(loader.instantiate(name, error), nullptr);
        EXPECT_LT(error.size(), 500u) << error.substr(0, 600);
        // The cast is needed where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
        // negative and fail. Line breaks are below 0x20, so the message must also stay on one
        // line.
        for (char ch : error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << error;
    }
}

TEST_F(Loader, AFileNameWithItsSuffixNamesTheSameAsset) {
    write("T/a", R"({"root": {"name": "A"}})");
    std::string error;
    EXPECT_NE(loader.instantiate("T/a.json", error), nullptr) << error;
    // The suffix is dropped before the path is built, so the result ends in "a.json" and not in
    // "a.json.json".
    EXPECT_EQ(loader.file_of("T/a.json"), file("T/a"));
    EXPECT_TRUE(loader.exists("T/a.json"));
}
