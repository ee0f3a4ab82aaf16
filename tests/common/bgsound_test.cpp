// The persistent audio holder: one holder across scene loads, music that is not restarted, and
// the play-unless-playing and restart rules of its operations.
#include "common/BGSound.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/runtime/World.h"
#include "platform/Scenes.h"

namespace {

// Makes a child object of `parent` with one audio source on it. The returned pointer is not
// owning: the source belongs to its object and goes when the holder's object is removed.
AudioSource* add_source(SceneObject* parent, const std::string& name, float length, bool loop) {
    SceneObject* obj = SceneObject::create(name, &parent->transform()).get();
    auto& src = obj->add_component<AudioSource>();
    src.clip = std::make_shared<AudioClip>(AudioClip{name, length});
    src.loop = loop;
    return &src;
}

// The scene that holds the audio holder, as the scene design places it.
void build_menu() {
    // Builds a new holder on every load without looking for an existing one, so a second load
    // really does create a duplicate and the holder has to deal with it.
    SceneObject* obj = SceneObject::create("BGSound").get();
    auto& h = obj->add_component<BGSound>();
    // The two music tracks are long and loop, the effects are short and play once. All six sources
    // are children of the holder, which the source counts in the tests rely on.
    h.BackGroundSound = add_source(obj, "menu_music", 120, true);
    h.BTSound = add_source(obj, "button_click", 0.5f, false);
    h.Playarea = add_source(obj, "driving_music", 120, true);
    h.CheckPoint = add_source(obj, "checkpoint", 1, false);
    h.StarSound = add_source(obj, "star", 1, false);
    h.Victory = add_source(obj, "victory", 3, false);
}

// Starts each test with the scene loaded once and `holder` pointing at the surviving holder.
struct BGSoundTest : ::testing::Test {
    engine::World world;
    BGSound* holder = nullptr;
    void SetUp() override {
        world.register_scene("Splash", build_menu);
        world.load_now("Splash");
        holder = BGSound::Instance();
        ASSERT_NE(holder, nullptr);
    }
};

TEST_F(BGSoundTest, LoadingItsSceneAgainRemovesTheNewHolderAndKeepsTheMusicPlaying) {
    holder->bgPlay();
    // Moves the music away from its start, so that a restart would show as a smaller time later.
    world.run_frames(30);
    const float music_time = holder->BackGroundSound->time();

    world.load_now("Splash");
    // Checked before a frame has run: the new copy must not take over the shared pointer even
    // while it still exists.
    EXPECT_EQ(BGSound::instance.get(), holder);
    world.run_frames(1);  // the copy goes at the end of the frame
    EXPECT_EQ(find_objects_of_type<BGSound>().size(), 1u);
    EXPECT_EQ(BGSound::Instance(), holder);
    EXPECT_TRUE(holder->object().is_kept());
    EXPECT_EQ(find_objects_of_type<AudioSource>().size(), 6u);  // the copy's sources went with it

    holder->bgPlay();  // the menu scene begins again
    EXPECT_TRUE(holder->BackGroundSound->is_playing());
    // A count of 1 shows that the second bgPlay did nothing, and the later time shows that the
    // track went on from where it was.
    EXPECT_EQ(holder->BackGroundSound->play_count(), 1u);
    EXPECT_GT(holder->BackGroundSound->time(), music_time);
}

// Counts the scene-begin steps of the holder objects it sits on.
class BeginCounter : public Behaviour {
  public:
    // Static, because a reloaded scene brings a new counter on a new object and its begin must be
    // added to the same total. The test sets it to zero first.
    static inline int begins = 0;
    void on_begin() override { ++begins; }
};

// The menu scene as it is met again and again: the holder's menu music plays automatically.
void build_menu_with_automatic_music() {
    build_menu();
    SceneObject* obj = nullptr;
    // There is no break, so the last match is kept. On a reload the old holder has the same name,
    // and stopping at the first match would put a second counter on it.
    for (auto& o : engine::World::current().objects())
        if (o->name() == "BGSound") obj = o.get();  // the one just built
    obj->add_component<BeginCounter>();
    std::vector<AudioSource*> sources;
    obj->get_components_in_children<AudioSource>(sources, true);
    // Only the menu music starts by itself, so exactly one playing source is expected throughout.
    for (AudioSource* s : sources)
        if (s->clip->name == "menu_music") s->play_on_awake = true;
}

size_t playing_sources() {
    size_t n = 0;
    for (AudioSource* s : find_objects_of_type<AudioSource>(true)) n += s->is_playing();
    return n;
}

TEST(BGSoundReload, TheMenuReloadedThreeTimesKeepsOneHolderOneMusicAndOneBegin) {
    // The pointer is static and outlives each test's world, so it is cleared before this world is
    // built and again at the end.
    BGSound::instance = {};
    BeginCounter::begins = 0;
    engine::World world;
    world.register_scene("Menu", build_menu_with_automatic_music);
    world.load_now("Menu");
    world.run_frames(2);
    BGSound* holder = BGSound::Instance();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->BackGroundSound->is_playing());
    EXPECT_EQ(BeginCounter::begins, 1);
    for (int reload = 1; reload <= 3; ++reload) {
        SCOPED_TRACE("reload " + std::to_string(reload));
        // Unlike load_now, this only asks for the load, and the swap waits for the frame that
        // follows.
        Scenes::load("Menu");
        world.run_frames(1);  // replaced at the end of this frame; the new copy removes itself
        EXPECT_EQ(find_objects_of_type<BGSound>(true).size(), 1u);
        EXPECT_EQ(SceneObject::find("BGSound"), &holder->object());
        // The copy's music is set to start by itself, so a copy that was slow to go would be
        // counted here as a second playing source.
        EXPECT_EQ(playing_sources(), 1u);
        // Further frames give a surviving copy the chance to begin, which would raise the count
        // checked below.
        world.run_frames(2);
        EXPECT_EQ(BGSound::Instance(), holder);
        EXPECT_EQ(find_objects_of_type<BGSound>(true).size(), 1u);
        EXPECT_EQ(playing_sources(), 1u);
        EXPECT_TRUE(holder->BackGroundSound->is_playing());
        EXPECT_EQ(holder->BackGroundSound->play_count(), 1u);
        EXPECT_EQ(BeginCounter::begins, 1);
    }
    BGSound::instance = {};
}

TEST_F(BGSoundTest, MusicStartsOnlyWhenNotPlayingAndStops) {
    struct Case {
        const char* name;
        AudioSource* source;
        std::function<void()> play, stop;
    };
    // A lambda cannot capture the fixture's member by name, so a local copy of the pointer is
    // captured.
    BGSound* h = holder;
    const Case cases[] = {
        {"menu", h->BackGroundSound, [h] { h->bgPlay(); }, [h] { h->bgStop(); }},
        {"driving", h->Playarea, [h] { h->playAreaPlay(); }, [h] { h->playAreaStop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.play();
        EXPECT_TRUE(c.source->is_playing());
        world.run_frames(10);
        const float t = c.source->time();
        // No frame runs between reading the time and this call, so the time must be exactly equal
        // if playing again is ignored.
        c.play();
        EXPECT_EQ(c.source->play_count(), 1u);
        EXPECT_EQ(c.source->time(), t);
        c.stop();
        EXPECT_FALSE(c.source->is_playing());
        c.play();
        // After a stop the same call does start the source again, which brings its count to 2.
        EXPECT_EQ(c.source->play_count(), 2u);
    }
}

TEST_F(BGSoundTest, ClickEffectRestartsWhilePlaying) {
    holder->BTEffect();
    world.run_frames(10);
    ASSERT_TRUE(holder->BTSound->is_playing());
    // The click must have moved on from zero, or the zero expected after the second call would
    // prove nothing.
    ASSERT_GT(holder->BTSound->time(), 0.0f);
    holder->BTEffect();
    EXPECT_EQ(holder->BTSound->play_count(), 2u);
    EXPECT_EQ(holder->BTSound->time(), 0.0f);
    EXPECT_TRUE(holder->BTSound->is_playing());
}

}  // namespace
