// The sound back end on SDL_mixer's dummy device, and the synthesized clips.
#include <gtest/gtest.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <cstdlib>

#include "engine/runtime/World.h"
#include "frontend/FrameStats.h"
#include "frontend/SdlAudio.h"
#include "frontend/SoundSynth.h"

namespace {

using frontend::SoundKind;

namespace {
// A looping menu-music source on an object of its own.
AudioSource& looping_music() {
    auto& music = SceneObject::create("Music").get()->add_component<AudioSource>();
    music.clip = std::make_shared<AudioClip>(AudioClip{"menu_music", 20});
    music.loop = true;
    return music;
}
}  // namespace

TEST(SoundSynth, ClipNamesPickTheirSoundAndEverySoundIsAudibleAndInRange) {
    const std::pair<const char*, SoundKind> names[] = {
        {"menu_music", SoundKind::MenuMusic},     {"BackGroundSound", SoundKind::MenuMusic},
        {"driving_music", SoundKind::DrivingMusic}, {"Playarea", SoundKind::DrivingMusic},
        {"button_click", SoundKind::Click},       {"BTSound", SoundKind::Click},
        {"CheckPoint", SoundKind::Checkpoint},    {"star", SoundKind::Star},
        {"Victory", SoundKind::Victory},          {"engine_loop", SoundKind::Engine},
        {"thunder", SoundKind::Fallback}};
    for (auto& [name, kind] : names) EXPECT_EQ(frontend::sound_for_clip(name), kind) << name;
    for (SoundKind k : {SoundKind::MenuMusic, SoundKind::DrivingMusic, SoundKind::Click,
                        SoundKind::Checkpoint, SoundKind::Star, SoundKind::Victory,
                        SoundKind::Fallback}) {
        std::vector<float> s = frontend::synthesize(k, 22050);
        ASSERT_FALSE(s.empty());
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.1f);
        EXPECT_LE(peak, 1.0f);
    }
    double phase = 0;
    float idle[512], fast[512];
    frontend::engine_hum(idle, 512, 22050, 1.0f, phase);
    double p_idle = phase;
    phase = 0;
    frontend::engine_hum(fast, 512, 22050, 2.0f, phase);
    EXPECT_NEAR(phase, 2 * p_idle, 1e-6) << "the hum's frequency follows the pitch";
}

TEST(SdlAudio, PlaysStopsRestartsAndPausesSources) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    frontend::SdlAudio audio;
    engine::World world;
    ASSERT_TRUE(audio.open());
    world.set_audio_output(&audio);
    AudioSource& music = looping_music();
    auto& click = SceneObject::create("Click").get()->add_component<AudioSource>();
    click.clip = std::make_shared<AudioClip>(AudioClip{"button_click", 0.07f});
    world.frame(1.0f / 60);
    EXPECT_EQ(Mix_Playing(-1), 0);
    music.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(Mix_Playing(-1), 1);
    click.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(Mix_Playing(-1), 2);
    AudioSettings::set_paused(true);
    world.frame(1.0f / 60);
    EXPECT_EQ(Mix_Paused(-1), 2);
    AudioSettings::set_paused(false);
    world.frame(1.0f / 60);
    EXPECT_EQ(Mix_Paused(-1), 0);
    music.stop();
    world.frame(1.0f / 60);
    EXPECT_EQ(Mix_Playing(-1), 1);
    music.object().set_active(false);  // an inactive object is silent even when told to play
    music.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(Mix_Playing(-1), 1);
    world.set_audio_output(nullptr);
}

TEST(SdlAudio, AtExitTheSoundStopsAndTheDeviceIsLeftOpen) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        engine::World world;
        frontend::SdlAudio audio;
        ASSERT_TRUE(audio.open());
        audio.leave_device_open_at_exit();
        world.set_audio_output(&audio);
        AudioSource& music = looping_music();
        music.play();
        world.frame(1.0f / 60);
        ASSERT_EQ(Mix_Playing(-1), 1);
        world.set_audio_output(nullptr);
    }
    EXPECT_EQ(Mix_Playing(-1), 0) << "every channel is halted";
    int freq = 0, channels = 0;
    Uint16 format = 0;
    EXPECT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1) << "the device is still open";
    Mix_CloseAudio();
}

TEST(SdlAudio, DeferredUpdatesRunOnceTheFrameIsPresented) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::World world;
    frontend::SdlAudio audio;
    ASSERT_TRUE(audio.open());
    audio.defer_updates_until_presented();
    world.set_audio_output(&audio);
    AudioSource& music = looping_music();
    music.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(Mix_Playing(-1), 0) << "the frame's update waits for its present";
    audio.present_done();
    EXPECT_EQ(Mix_Playing(-1), 1);
    audio.present_done();  // nothing new is due
    EXPECT_EQ(Mix_Playing(-1), 1);
    world.set_audio_output(nullptr);
}

TEST(FrameStats, NearestRankPercentilesOverTheLastFrames) {
    frontend::FrameStats s(100);
    EXPECT_EQ(s.median(), 0);
    for (int i = 1; i <= 100; ++i) s.add(i);
    EXPECT_EQ(s.median(), 50);
    EXPECT_EQ(s.p99(), 99);
    for (int i = 0; i < 50; ++i) s.add(1000);  // the oldest half is replaced
    EXPECT_EQ(s.count(), 100u);
    EXPECT_EQ(s.percentile(0.5), 100);
    EXPECT_EQ(s.percentile(0.51), 1000);
}

}  // namespace
