// Panel opening and closing in game time, and the string and number conversions.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "common/MyExtension.h"
#include "engine/runtime/World.h"
#include "platform/Format.h"

namespace {

// Panels are opened and closed through MyExtension inside a World that is stepped frame by frame,
// and the conversions are checked against tables of inputs and results. build() puts a SceneObject
// with an Animation and a TestPanel into the world. A test then calls Open or Close, advances time
// with run_frames and reads back the active flag, the playing clip and pending_closes(). TestPanel
// adds nothing to Behaviour, since it only has to be something Open and Close accept. The
// conversion tests need no world, but the locale they switch is shared state and is put back after
// each test.
class TestPanel : public Behaviour {};

// Turns clip lengths into frame counts, so it has to match the time step of run_frames: a wait of
// 0.5 s is expected to end on frame 30.
constexpr int kFramesPerSecond = 60;

// A panel as the scenes build them: its behaviour and an Animation with "Open", "Close" and a
// separate default clip, so the closing delay can be told apart from the "Close" clip's length.
struct PanelScene {
    // Has to exist before build() runs, because the objects are created in it. The pointers below
    // own nothing and stay null until build() has set them.
    engine::World world;
    SceneObject* obj = nullptr;
    TestPanel* panel = nullptr;
    Animation* anim = nullptr;

    static AnimationClip clip(const std::string& name, float length) {
        AnimationClip c;
        c.name = name;
        c.length = length;
        return c;
    }
    // Lengths are in seconds. default_length goes to "Idle", the clip that sets the closing delay,
    // and close_length only to "Close".
    void build(float default_length, float close_length, bool start_active) {
        engine::CreationBatch batch;
        obj = SceneObject::create("Panel").get();
        obj->set_active(start_active);
        anim = &obj->add_component<Animation>();
        // With automatic play off, a clip found playing was asked for by Open or Close and not
        // started by the component itself.
        anim->play_automatically = false;
        anim->add_clip(clip("Idle", default_length));
        anim->add_clip(clip("Open", 0.2f));
        anim->add_clip(clip("Close", close_length));
        anim->default_clip = "Idle";
        panel = &obj->add_component<TestPanel>();
    }
    // Counts by name, so the text must stay equal to the name Close's sequence runs under; a name
    // that nothing runs under counts as 0.
    size_t pending_closes() const { return panel->running_sequences("WaitTimeAnimation"); }
};
// The scene is kept apart from the gtest fixture so that a plain TEST can build several fresh
// scenes in one body, as PanelClose does.
struct PanelFixture : PanelScene, ::testing::Test {};

TEST_F(PanelFixture, OpenActivatesAClosedPanelAndPlaysOpenAgainWhenAlreadyOpen) {
    build(0.5f, 0.5f, false);
    MyExtension::Open(panel);
    EXPECT_TRUE(obj->active_self());
    EXPECT_TRUE(anim->is_playing("Open"));

    // Six frames are 0.1 s, half of the 0.2 s "Open" clip. The clip is still playing at a time
    // above 0, which makes a restart from 0 visible.
    world.run_frames(6);
    ASSERT_GT(anim->time(), 0.0f);
    MyExtension::Open(panel);
    EXPECT_TRUE(obj->active_self());
    EXPECT_TRUE(anim->is_playing("Open"));
    EXPECT_EQ(anim->time(), 0.0f);  // asked for from its start again
    EXPECT_EQ(pending_closes(), 0u);
}

struct CloseCase {
    float default_length;
    float close_length;
};
class CloseTiming : public PanelFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTiming, PanelStaysVisibleForTheDefaultClipLengthThenDeactivates) {
    const CloseCase c = GetParam();
    build(c.default_length, c.close_length, true);
    // Adding 0.5 before the cast rounds to the nearest frame instead of cutting off: 0.25 s gives
    // 15.5 and so 15 frames, 1.0 s gives 60.
    const int frames = static_cast<int>(c.default_length * kFramesPerSecond + 0.5f);

    MyExtension::Close(panel);
    EXPECT_TRUE(anim->is_playing("Close"));
    // Stopping one frame short and then running one more pins the deactivation to an exact frame,
    // so a close that is early or late by one frame fails.
    world.run_frames(frames - 1);
    EXPECT_TRUE(obj->active_self());
    world.run_frames(1);
    EXPECT_FALSE(obj->active_self());
    EXPECT_EQ(pending_closes(), 0u);
}

// In the first case the panel must stay for 60 frames although "Close" lasts 15; in the second it
// must go after 15 although "Close" lasts 60. Waiting on the wrong clip fails both.
INSTANTIATE_TEST_SUITE_P(DefaultLongerOrShorterThanClose, CloseTiming,
                         ::testing::Values(CloseCase{1.0f, 0.25f}, CloseCase{0.25f, 1.0f}));

TEST_F(PanelFixture, CloseAtTimeScaleZeroCompletesOnlyOnceTimeRunsAgain) {
    build(0.5f, 0.5f, true);
    world.set_time_scale(0);
    MyExtension::Close(panel);
    EXPECT_TRUE(anim->is_playing("Close"));
    // 600 frames would be 10 s at normal speed, twenty times the delay, yet none of it counts
    // towards the wait at scale 0.
    world.run_frames(600);
    EXPECT_TRUE(obj->active_self());

    world.set_time_scale(1);
    // 29 frames and then one more make up the whole 0.5 s, which shows that the wait starts from
    // nothing once time runs again.
    world.run_frames(29);
    EXPECT_TRUE(obj->active_self());
    world.run_frames(1);
    EXPECT_FALSE(obj->active_self());
}

// Opening a panel again while its closing clip plays drops the pending close, so the panel stays
// open; a later Close then waits its own full default clip's length.
TEST_F(PanelFixture, ReopeningDuringACloseKeepsThePanelOpen) {
    build(1.0f, 0.5f, true);
    MyExtension::Close(panel);
    // IsOpen turns false as soon as Close is called, while the object itself is still active and
    // playing its clip.
    EXPECT_FALSE(MyExtension::IsOpen(panel)) << "closing";
    // Half of the 60-frame delay, so the first close still has 30 frames to go when the panel is
    // opened again.
    world.run_frames(30);
    MyExtension::Open(panel);
    EXPECT_TRUE(obj->active_self());
    EXPECT_TRUE(anim->is_playing("Open"));
    EXPECT_EQ(pending_closes(), 0u);
    EXPECT_TRUE(MyExtension::IsOpen(panel));
    world.run_frames(5 * kFramesPerSecond);
    EXPECT_TRUE(obj->active_self()) << "the earlier close fell due";

    MyExtension::Close(panel);
    // A full 60 frames are needed again; the 30 frames spent in the dropped close are not
    // credited.
    world.run_frames(kFramesPerSecond - 1);
    EXPECT_TRUE(obj->active_self());
    world.run_frames(1);
    EXPECT_FALSE(obj->active_self());
    EXPECT_FALSE(MyExtension::IsOpen(panel));
}

TEST_F(PanelFixture, CloseOnAnInactivePanelSchedulesNothing) {
    build(0.5f, 0.5f, false);
    MyExtension::Close(panel);
    EXPECT_EQ(pending_closes(), 0u);
    MyExtension::Open(panel);
    // 300 frames are far beyond the 30 a close would take, so a close scheduled in spite of the
    // inactive panel would show here.
    world.run_frames(5 * kFramesPerSecond);
    EXPECT_TRUE(obj->active_self());
}

// Close on a panel that is already inactive changes nothing: not its active flag, not its
// animation (no "Close" clip asked for), and nothing is scheduled.
TEST(PanelClose, CloseOnAnInactivePanelChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(PanelScene&)> make_inactive;
    };
    // The first two cases leave the panel's own flag off. In the third the flag stays on and only
    // the parent makes the panel inactive, so a check of active_self alone would miss it.
    const Case cases[] = {
        {"never opened", [](PanelScene& f) { f.build(0.5f, 0.5f, false); }},
        {"closed by an earlier Close",
         [](PanelScene& f) {
             f.build(0.5f, 0.5f, true);
             MyExtension::Open(f.panel);
             f.world.run_frames(20);
             MyExtension::Close(f.panel);
             f.world.run_frames(40);  // the close has ended
             // A failing ASSERT returns from this lambda only; the loop below still goes on with
             // the case.
             ASSERT_FALSE(f.obj->active_self());
         }},
        {"open, under a parent that was deactivated",
         [](PanelScene& f) {
             f.build(0.5f, 0.5f, true);
             MyExtension::Open(f.panel);
             f.world.run_frames(20);  // the "Open" clip has ended and rests
             SceneObject* parent = SceneObject::create("Canvas").get();
             f.obj->transform().set_parent(&parent->transform());
             parent->set_active(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScene f;
        c.make_inactive(f);
        // The state is recorded before Close and compared after it with no frame in between, so
        // even the animation time can be compared exactly.
        const bool active_self = f.obj->active_self();
        const std::string clip = f.anim->current_clip();
        const bool playing = f.anim->is_playing();
        const float time = f.anim->time();
        MyExtension::Close(f.panel);
        EXPECT_EQ(f.obj->active_self(), active_self);
        EXPECT_FALSE(f.obj->active_in_hierarchy());
        EXPECT_EQ(f.anim->current_clip(), clip);
        // In the case of an earlier Close the current clip may already be "Close", so this fails
        // only if that clip plays without having been current before.
        EXPECT_FALSE(f.anim->is_playing("Close") && clip != "Close") << "Close was asked for";
        EXPECT_EQ(f.anim->is_playing(), playing);
        EXPECT_EQ(f.anim->time(), time);
        EXPECT_EQ(f.pending_closes(), 0u);
        // Counts the whole world's sequences, which also catches one started on another object or
        // under another name.
        EXPECT_EQ(f.world.sequence_count(), 0u);
    }
}

TEST_F(PanelFixture, DeactivationByOtherCodeDropsThePendingClose) {
    build(0.5f, 0.5f, true);
    MyExtension::Close(panel);
    // 10 of the 30 frames have passed. A close that outlived the deactivation would come due 20
    // frames later, well inside the 300 run below.
    world.run_frames(10);
    obj->set_active(false);
    MyExtension::Open(panel);
    world.run_frames(5 * kFramesPerSecond);
    EXPECT_TRUE(obj->active_self());
}

TEST_F(PanelFixture, DestroyedPanelIsIgnoredByOpenAndClose) {
    build(0.5f, 0.5f, true);
    // Taken while the panel lives, because the handle can be tested after the destruction, whereas
    // the raw pointer would dangle.
    Handle<TestPanel> handle = panel->handle<TestPanel>();
    SceneObject::destroy(obj);
    world.run_frames(1);
    ASSERT_FALSE(handle);
    MyExtension::Open(handle);
    MyExtension::Close(handle);
    // The cast gives the null a pointer type, so a null pointer is covered as well as an emptied
    // handle.
    MyExtension::Open(static_cast<Behaviour*>(nullptr));
    MyExtension::Close(static_cast<Behaviour*>(nullptr));
    world.run_frames(1);
    EXPECT_EQ(world.sequence_count(), 0u);
}

TEST(RoundToTen, NearestMultipleWithHalvesToEven) {
    // 25 is 2.5 tens, exactly halfway, and goes to the even 2, giving 20; 35 is 3.5 tens and goes
    // to 4, giving 40. 26 is no half and simply goes to the nearer 30.
    const std::pair<float, float> cases[] = {
        {25, 20}, {35, 40}, {-25, -20}, {14, 10}, {15, 20},   {26, 30},
        {45, 40}, {55, 60}, {5, 0},     {0, 0},   {-35, -40}, {1234, 1230},
    };
    for (auto [in, out] : cases) EXPECT_EQ(MyExtension::RoundToTen(in), out) << "for " << in;
}

TEST(ToPascalCase, CapitalisesEachWordAndEndsEveryWordWithASpace) {
    const std::pair<const char*, const char*> cases[] = {
        {"bus stunt", "Bus Stunt "},
        {"garage", "Garage "},
        {"level 7 done", "Level 7 Done "},
        {"mIXED wORDS", "MIXED WORDS "},  // only first letters change
    };
    for (auto [in, out] : cases) EXPECT_EQ(MyExtension::ToPascalCase(in), out) << "for " << in;
}

struct CommaSeparated : ::testing::Test {
    // The locale is set for the whole process. Resetting it in the destructor also works after a
    // failed check, so "de-DE" can't leak into other tests.
    ~CommaSeparated() override { Format::set_locale("en-US"); }
};

TEST_F(CommaSeparated, GroupsThousandsRoundsFractionsAndPrintsZero) {
    Format::set_locale("en-US");
    // Rounding comes before grouping: 999.5 becomes 1000 and only then gains its separator.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},   {1234567, "1,234,567"},   {999.5, "1,000"}, {1234.4, "1,234"},
        {0.4, "0"}, {-1234567, "-1,234,567"}, {100, "100"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(MyExtension::ConvertToCommaSeparatedValue(in), out) << "for " << in;
}

TEST_F(CommaSeparated, UsesTheCurrentLocaleSeparator) {
    Format::set_locale("de-DE");
    EXPECT_EQ(MyExtension::ConvertToCommaSeparatedValue(1234567), "1.234.567");
}

enum class DriveMode { Level, Endless, TimeTrial };
// The parameter has no name because only its type matters: it ties this table to DriveMode. A new
// enumerator needs its own entry here.
constexpr auto enum_names(DriveMode) {
    return std::array{EnumName<DriveMode>{DriveMode::Level, "Level"},
                      EnumName<DriveMode>{DriveMode::Endless, "Endless"},
                      EnumName<DriveMode>{DriveMode::TimeTrial, "TimeTrial"}};
}

TEST(ToEnum, ParsesAValueNameInAnyLetterCase) {
    const std::pair<const char*, DriveMode> cases[] = {
        {"Level", DriveMode::Level},
        {"level", DriveMode::Level},
        {"ENDLESS", DriveMode::Endless},
        {"timeTRIAL", DriveMode::TimeTrial},
    };
    for (auto [in, out] : cases) EXPECT_EQ(MyExtension::ToEnum<DriveMode>(in), out) << "for " << in;
}

TEST(ToEnum, UnknownNameThrowsAnErrorNamingTheText) {
    // Near misses: "Level " shows that spaces are not trimmed, and "Endless2" that a matching
    // beginning is not enough.
    for (const char* bad : {"Lvl", "", "Level ", "Endless2"}) {
        try {
            MyExtension::ToEnum<DriveMode>(bad);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const std::invalid_argument& e) {
            // The quotes are part of the search. For the empty text a bare search would match any
            // message, while '' has to be there.
            EXPECT_NE(std::string(e.what()).find("'" + std::string(bad) + "'"), std::string::npos);
        }
    }
}

TEST(GetRandomObject, DrawsEveryElementOfTheListAndNothingElse) {
    // A fixed seed makes the 300 draws repeatable, so the test can't fail by chance on one run and
    // pass on the next.
    Random::seed(7);
    const std::vector<std::string> list{"red", "green", "blue"};
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) seen.insert(MyExtension::GetRandomObject(list));
    // Comparing whole sets checks both directions: a missing element and a foreign one each make
    // them differ.
    EXPECT_EQ(seen, std::set<std::string>(list.begin(), list.end()));
    EXPECT_EQ(MyExtension::GetRandomObject(std::vector<int>{42}), 42);
}

}  // namespace
