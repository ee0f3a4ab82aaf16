// Singleton<T>: find or create on first use, its exact log lines, the refused state after a
// destruction, and the switchable logging operations. Each test uses its own T, because the
// refused state of a T lasts for the rest of the process.
#include "common/Singleton.h"

#include <gtest/gtest.h>

#include "engine/runtime/World.h"

// At namespace scope and without kTypeName: its name comes from the class itself.
class SingletonCreated : public Singleton<SingletonCreated> {};

namespace {

template <int N>
class Probe : public Singleton<Probe<N>> {
  public:
    static constexpr const char* kTypeName = "Probe";
};

// Asks for its own instance from its creation step, as a T's set-up code may do.
class SelfAsking : public Singleton<SelfAsking> {
  public:
    static constexpr const char* kTypeName = "SelfAsking";
    SelfAsking* seen = nullptr;
    void on_create() override { seen = Instance(); }
};

std::vector<std::pair<LogLevel, std::string>> lines_of(const LogCapture& cap) {
    std::vector<std::pair<LogLevel, std::string>> out;
    for (const LogLine& l : cap.lines()) out.emplace_back(l.level, l.text);
    return out;
}

template <class T>
T* add_object_with(const std::string& name, bool active = true) {
    engine::CreationBatch batch;
    SceneObject* obj = SceneObject::create(name).get();
    obj->set_active(active);
    return &obj->add_component<T>();
}

using Lines = std::vector<std::pair<LogLevel, std::string>>;

TEST(Singleton, CreatesOneKeptInstanceOnFirstUseAndLogsItOnce) {
    engine::World world;
    world.register_scene("Other", [] {});
    LogCapture cap;
    SingletonCreated* first = SingletonCreated::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SingletonCreated::Instance(), first);
    EXPECT_EQ(first->object().name(), "(singleton) SingletonCreated");
    EXPECT_EQ(lines_of(cap),
              (Lines{{LogLevel::Info,
                      "[Singleton] An instance of SingletonCreated is needed in the scene, so "
                      "'(singleton) SingletonCreated (SingletonCreated)' was created with "
                      "KeepAcrossLoads."}}));

    world.load_now("Other");
    world.run_frames(1);
    EXPECT_EQ(SingletonCreated::Instance(), first);  // survived the scene load
    EXPECT_EQ(find_objects_of_type<SingletonCreated>().size(), 1u);
    EXPECT_EQ(cap.lines().size(), 1u);
}

TEST(Singleton, UsesTheOneActiveInstanceAlreadyInTheScene) {
    engine::World world;
    Probe<1>* placed = add_object_with<Probe<1>>("Settings");
    add_object_with<Probe<1>>("Hidden", false);  // inactive objects are not looked at
    LogCapture cap;
    EXPECT_EQ(Probe<1>::Instance(), placed);
    EXPECT_EQ(Probe<1>::Instance(), placed);
    EXPECT_EQ(lines_of(cap),
              (Lines{{LogLevel::Info, "[Singleton] Using instance already created: Settings"}}));
    EXPECT_FALSE(placed->object().is_kept());
}

TEST(Singleton, TwoInstancesInTheSceneLogTheErrorAndReturnOneOfThem) {
    engine::World world;
    Probe<2>* a = add_object_with<Probe<2>>("A");
    Probe<2>* b = add_object_with<Probe<2>>("B");
    LogCapture cap;
    Probe<2>* got = Probe<2>::Instance();
    EXPECT_TRUE(got == a || got == b);
    EXPECT_EQ(lines_of(cap),
              (Lines{{LogLevel::Error,
                      "[Singleton] Something went really wrong  - there should never be more "
                      "than 1 singleton! Reopening the scene might fix it."}}));
    EXPECT_EQ(find_objects_of_type<Probe<2>>().size(), 2u);  // nothing created
}

TEST(Singleton, AfterAnInstanceIsDestroyedItWarnsAndReturnsNullEvenWithANewOne) {
    engine::World world;
    world.register_scene("Menu",
                         [] { SceneObject::create("Panel").get()->add_component<Probe<3>>(); });
    world.load_now("Menu");
    ASSERT_NE(Probe<3>::Instance(), nullptr);

    world.load_now("Menu");  // the old panel goes with its scene, a new one is loaded
    ASSERT_EQ(find_objects_of_type<Probe<3>>().size(), 1u);
    LogCapture cap;
    EXPECT_EQ(Probe<3>::Instance(), nullptr);
    EXPECT_EQ(Probe<3>::Instance(), nullptr);
    const std::string warning =
        "[Singleton] Instance 'Probe' already destroyed on application quit. Won't create again "
        "- returning null.";
    EXPECT_EQ(lines_of(cap), (Lines{{LogLevel::Warning, warning}, {LogLevel::Warning, warning}}));
    EXPECT_EQ(find_objects_of_type<Probe<3>>().size(), 1u);  // nothing created either
}

TEST(Singleton, InstanceAskedForDuringItsOwnCreationIsTheSameObject) {
    engine::World world;
    SelfAsking* got = SelfAsking::Instance();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->seen, got);
    EXPECT_EQ(find_objects_of_type<SelfAsking>().size(), 1u);
}

TEST(Singleton, LoggingOperationsWriteOnlyWhenEnabled) {
    engine::World world;
    Probe<4>* p = add_object_with<Probe<4>>("Logger");
    SceneObject* context = &p->object();
    auto write_all = [&] {
        p->Log("info");
        p->Log(42, context);
        p->LogWarning("warn");
        p->LogWarning("warn ctx", context);
        p->LogError("err");
        p->LogError("err ctx", context);
    };
    LogCapture cap;
    write_all();
    EXPECT_TRUE(cap.lines().empty());

    p->logEnabled = true;
    write_all();
    EXPECT_EQ(lines_of(cap), (Lines{{LogLevel::Info, "info"},
                                    {LogLevel::Info, "42"},
                                    {LogLevel::Warning, "warn"},
                                    {LogLevel::Warning, "warn ctx"},
                                    {LogLevel::Error, "err"},
                                    {LogLevel::Error, "err ctx"}}));
}

}  // namespace
