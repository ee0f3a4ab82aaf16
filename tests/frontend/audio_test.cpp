// The sound back end: the mixer on a buffer, the device part on SDL's dummy driver, and the
// synthesized clips.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/runtime/World.h"
#include "frontend/AudioMixer.h"
#include "frontend/FrameStats.h"
#include "frontend/SdlAudio.h"
#include "frontend/SoundSynth.h"
#include "platform/Log.h"

namespace {

using frontend::AudioMixer;
using frontend::MixSound;
using frontend::SoundKind;

// A looping menu-music source on an object of its own.
AudioSource& looping_music() {
    auto& music = SceneObject::create("Music").get()->add_component<AudioSource>();
    // The clip has a name and a number but no samples; the name is what picks the sound to
    // synthesize.
    music.clip = std::make_shared<AudioClip>(AudioClip{"menu_music", 20});
    music.loop = true;
    return music;
}

// The result points into s and copies nothing. The vector must stay alive and unchanged for as
// long as a voice made from it is mixed.
MixSound samples(const std::vector<int16_t>& s) {
    MixSound m;
    m.samples = s.data();
    m.frames = static_cast<int64_t>(s.size());
    return m;
}

// The next `frames` frames of a two-channel mixer, one sample per frame: both channels carry it.
std::vector<int> mix(AudioMixer& mixer, int frames) {
    // The buffer starts out filled with a value that isn't silence, so a mixer that leaves samples
    // unwritten can't pass for one that writes zeros.
    std::vector<int16_t> out(2 * static_cast<size_t>(frames), 12345);
    mixer.mix(out.data(), frames);
    std::vector<int> mono;
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
        mono.push_back(out[2 * i]);
    }
    return mono;
}

TEST(SoundSynth, ClipNamesPickTheirSoundAndEverySoundIsAudibleAndInRange) {
    // Several names lead to the same sound, and a name that matches none, such as "thunder", gets
    // the fallback instead of failing.
    const std::pair<const char*, SoundKind> names[] = {{"menu_music", SoundKind::MenuMusic},
                                                       {"BackGroundSound", SoundKind::MenuMusic},
                                                       {"driving_music", SoundKind::DrivingMusic},
                                                       {"Playarea", SoundKind::DrivingMusic},
                                                       {"button_click", SoundKind::Click},
                                                       {"BTSound", SoundKind::Click},
                                                       {"CheckPoint", SoundKind::Checkpoint},
                                                       {"star", SoundKind::Star},
                                                       {"Victory", SoundKind::Victory},
                                                       {"engine_loop", SoundKind::Engine},
                                                       {"thunder", SoundKind::Fallback}};
    for (auto& [name, kind] : names) EXPECT_EQ(frontend::sound_for_clip(name), kind) << name;
    // Engine is missing from this list because its sound is a continuous hum, checked through
    // engine_hum below.
    for (SoundKind k :
         {SoundKind::MenuMusic, SoundKind::DrivingMusic, SoundKind::Click, SoundKind::Checkpoint,
          SoundKind::Star, SoundKind::Victory, SoundKind::Fallback}) {
        std::vector<float> s = frontend::synthesize(k, 22050);
        ASSERT_FALSE(s.empty());
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        // The lower bound rules out a sound that is practically silent; the upper one is full
        // scale, beyond which the conversion to 16 bits would have to clip.
        EXPECT_GT(peak, 0.1f);
        EXPECT_LE(peak, 1.0f);
    }
    double phase = 0;
    float idle[512], fast[512];
    // phase goes in and comes out advanced by the block, which lets the next block continue the
    // wave without a jump.
    frontend::engine_hum(idle, 512, 22050, 1.0f, phase);
    double p_idle = phase;
    // Both runs start from phase 0 and cover the same 512 samples, so doubling the pitch must
    // double the phase reached.
    phase = 0;
    frontend::engine_hum(fast, 512, 22050, 2.0f, phase);
    EXPECT_NEAR(phase, 2 * p_idle, 1e-6) << "the hum's frequency follows the pitch";
}

TEST(SoundSynth, MusicRenderedBlockByBlockIsTheWholeRendering) {
    // Block sizes that cut notes, kicks and hats at many different places, then the device's.
    const std::vector<int> cycles[] = {{1, 37, 4099, 333, 2, 1500}, {1024}};
    for (SoundKind k : {SoundKind::MenuMusic, SoundKind::DrivingMusic}) {
        std::vector<float> whole = frontend::synthesize(k, 44100);
        frontend::Music music(k, 44100);
        ASSERT_EQ(music.frames(), static_cast<int64_t>(whole.size()));
        for (const std::vector<int>& sizes : cycles) {
            // Has to hold the largest block of either cycle, which is 4099 samples.
            std::vector<float> block(5000);
            float worst = 0;
            int64_t worst_at = 0;
            for (int64_t t0 = 0, b = 0, n = 0; t0 < music.frames(); t0 += n, ++b) {
                // The sizes are used in turn, over and over, and the last block is cut to what
                // remains. n is set here and then added to t0 by the loop header.
                n = std::min<int64_t>(sizes[static_cast<size_t>(b) % sizes.size()],
                                      music.frames() - t0);
                music.render(block.data(), t0, static_cast<int>(n));
                for (int64_t i = 0; i < n; ++i) {
                    float d = std::fabs(block[static_cast<size_t>(i)] -
                                        whole[static_cast<size_t>(t0 + i)]);
                    if (d > worst) worst = d, worst_at = t0 + i;
                }
            }
            // A small tolerance is left for float rounding, because a note cut by a block edge may
            // be computed along a slightly different path than in the whole rendering.
            EXPECT_LT(worst, 1e-5f) << "piece " << static_cast<int>(k) << ", blocks of " << sizes[0]
                                    << "..., at sample " << worst_at;
        }
        float tail[8];
        // Starts four samples before the end and asks for eight, so the last four lie outside the
        // piece and must be written as zeros.
        music.render(tail, music.frames() - 4, 8);
        for (int i = 4; i < 8; ++i) EXPECT_EQ(tail[i], 0.0f) << "past the end is silent";
    }
}

TEST(AudioMixer, VoicesSumAtTheirGainOnEveryChannelLoopAndClip) {
    AudioMixer mixer(44100, 2);
    const std::vector<int16_t> clip = {1000, -2000, 3000};
    AudioMixer::Voice once = mixer.play(samples(clip), false, 0.5f, 1, false);
    AudioMixer::Voice looped = mixer.play(samples(clip), true, 1.0f, 1, false);
    // Frame 0 is 1000 x 0.5 + 1000 x 1.0 = 1500. After three frames the single voice ends and the
    // looped one goes on alone with 1000, -2000, 3000 and 1000 again.
    EXPECT_EQ(mix(mixer, 7), (std::vector<int>{1500, -3000, 4500, 1000, -2000, 3000, 1000}));
    EXPECT_FALSE(mixer.holds(once)) << "a sound played once frees its channel at its end";
    EXPECT_TRUE(mixer.holds(looped));
    EXPECT_EQ(mixer.busy_channels(), 1);
    mixer.set(looped, 0.25f, 1);
    // Seven frames leave the loop at its second sample, so the new gain gives -2000 x 0.25 = -500
    // and 3000 x 0.25 = 750. Changing the gain must not move the position.
    EXPECT_EQ(mix(mixer, 2), (std::vector<int>{-500, 750}));
    mixer.halt(looped);
    EXPECT_EQ(mix(mixer, 2), (std::vector<int>{0, 0}));

    const std::vector<int16_t> loud = {30000, -30000};
    mixer.play(samples(loud), false, 1.0f, 1, false);
    mixer.play(samples(loud), false, 1.0f, 1, false);
    // The sums are 60000 and -60000, which don't fit in 16 bits. Wrapped, they would change sign
    // and be heard as a loud crack.
    EXPECT_EQ(mix(mixer, 2), (std::vector<int>{32767, -32768}))
        << "the sum is clipped, not wrapped";
}

TEST(AudioMixer, AChannelGivenToAnotherSoundBelongsOnlyToItsNewVoice) {
    AudioMixer mixer(44100, 2);
    const std::vector<int16_t> clip = {100, 200, 300};
    AudioMixer::Voice first = mixer.play(samples(clip), false, 1.0f, 1, false);
    // Exactly the clip's three frames, so the first voice has ended and its channel is free for
    // the next play.
    mix(mixer, 3);
    AudioMixer::Voice second = mixer.play(samples(clip), false, 1.0f, 1, false);
    ASSERT_EQ(second.channel, first.channel) << "the finished channel is reused";
    EXPECT_FALSE(mixer.holds(first));
    // A caller may still hold the old voice. Its channel number equals the new one's, so halt and
    // set must recognise that the channel has changed hands, or they would silence the second
    // sound.
    mixer.halt(first);
    mixer.set(first, 0.0f, 1);
    EXPECT_EQ(mix(mixer, 3), (std::vector<int>{100, 200, 300})) << "the old voice reaches nothing";

    std::vector<AudioMixer::Voice> voices;
    // The second voice has ended too after its three frames, so all kChannels channels can be
    // filled here.
    for (int i = 0; i < AudioMixer::kChannels; ++i)
        voices.push_back(mixer.play(samples(clip), true, 1, 1, false));
    // A full mixer refuses the sound with channel -1 and doesn't cut off one that is playing.
    EXPECT_EQ(mixer.play(samples(clip), true, 1, 1, false).channel, -1) << "every channel is busy";
    mixer.halt(voices[5]);
    // Only the halted channel is free, so the new sound has to land there.
    EXPECT_EQ(mixer.play(samples(clip), true, 1, 1, false).channel, voices[5].channel);
}

TEST(AudioMixer, PauseHoldsEveryChannelWhereItIsAndASoundCanStartPaused) {
    AudioMixer mixer(44100, 2);
    const std::vector<int16_t> ramp = {1, 2, 3, 4, 5, 6}, tens = {10, 20, 30};
    mixer.play(samples(ramp), false, 1.0f, 1, false);
    EXPECT_EQ(mix(mixer, 2), (std::vector<int>{1, 2}));
    mixer.pause_all(true);
    // The last argument starts this voice paused. It takes a channel at once but stays at its
    // first sample until the pause ends.
    mixer.play(samples(tens), false, 1.0f, 1, true);
    EXPECT_EQ(mix(mixer, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(mixer.paused_channels(), 2);
    mixer.pause_all(false);
    // The ramp goes on from its third sample while the tens begin: 3 + 10, 4 + 20 and 5 + 30, then
    // the ramp's 6 alone. Both sounds are finished after that, which frees their channels.
    EXPECT_EQ(mix(mixer, 4), (std::vector<int>{13, 24, 35, 6}));
    EXPECT_EQ(mixer.busy_channels(), 0);
}

TEST(AudioMixer, MusicStreamsFromItsPositionAndLoopsAndTheHumFollowsItsPitch) {
    const int rate = 22050;
    frontend::Music music(SoundKind::DrivingMusic, rate);
    std::vector<float> whole = frontend::synthesize(SoundKind::DrivingMusic, rate);
    AudioMixer mixer(rate, 2);
    MixSound stream;
    stream.kind = MixSound::Stream;
    // A stream has no sample pointer; the mixer draws from this Music while mixing, so the object
    // must outlive the voice.
    stream.music = &music;
    stream.frames = music.frames();
    mixer.play(stream, true, 1.0f, 1, false);
    int worst = 0;
    // 3000 frames past the end take the comparison over the seam of the loop, where a wrong
    // restart position would show.
    const int64_t total = music.frames() + 3000;  // over the loop's end
    for (int64_t at = 0; at < total; at += 1000) {
        std::vector<int> got = mix(mixer, 1000);
        for (int i = 0; i < 1000; ++i) {
            // The modulo brings the index back to the start after the end, just as the looping
            // voice should do.
            int want = frontend::pcm16(whole[static_cast<size_t>((at + i) % music.frames())]);
            worst = std::max(worst, std::abs(got[i] - want));
        }
    }
    // One step of 16-bit range is allowed, as block-wise and whole rendering may round a sample to
    // neighbouring integers.
    EXPECT_LE(worst, 1) << "the streamed music is the whole rendering's samples";

    // A mixer of its own keeps the music out of the hum's samples.
    AudioMixer engine(rate, 2);
    MixSound hum;
    hum.kind = MixSound::Hum;
    hum.frames = rate / 2;
    AudioMixer::Voice v = engine.play(hum, true, 0.5f, 2.0f, false);
    double phase = 0;
    // phase is carried from one pitch to the next, so the second block also checks that a change
    // of pitch continues the wave and doesn't restart it.
    for (float pitch : {2.0f, 1.0f}) {
        engine.set(v, 0.5f, pitch);
        float want[300];
        frontend::engine_hum(want, 300, rate, pitch, phase);
        std::vector<int> got = mix(engine, 300);
        for (int i = 0; i < 300; ++i)
            ASSERT_NEAR(got[i], frontend::pcm16(want[i]) * 0.5, 0.5)
                << "pitch " << pitch << ", frame " << i;
    }
}

TEST(SdlAudio, PlaysStopsRestartsAndPausesSources) {
    // The dummy driver needs no sound hardware. SDL reads the variable when audio is initialised,
    // so it has to be set before open().
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    frontend::SdlAudio audio;
    engine::World world;
    ASSERT_TRUE(audio.open());
    world.set_audio_output(&audio);
    AudioMixer& mixer = *audio.mixer();
    AudioSource& music = looping_music();
    auto& click = SceneObject::create("Click").get()->add_component<AudioSource>();
    click.clip = std::make_shared<AudioClip>(AudioClip{"button_click", 0.07f});
    world.frame(1.0f / 60);
    EXPECT_EQ(mixer.busy_channels(), 0);
    // play() alone doesn't reach the mixer; the channel is taken when the next frame passes the
    // sources' state to the audio output. That is why a frame precedes each check.
    music.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(mixer.busy_channels(), 1);
    click.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(mixer.busy_channels(), 2);
    AudioSettings::set_paused(true);
    world.frame(1.0f / 60);
    // Paused channels stay occupied, so both sounds keep their places and can go on later.
    EXPECT_EQ(mixer.paused_channels(), 2);
    AudioSettings::set_paused(false);
    world.frame(1.0f / 60);
    EXPECT_EQ(mixer.paused_channels(), 0);
    music.stop();
    world.frame(1.0f / 60);
    // The channel still busy is the click's; stopping one source must leave the other alone.
    EXPECT_EQ(mixer.busy_channels(), 1);
    music.object().set_active(false);  // an inactive object is silent even when told to play
    music.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(mixer.busy_channels(), 1);
    // With the click gone as well, the single busy channel counted below can only be the engine's.
    click.stop();
    AudioSource& engine_sound = SceneObject::create("Engine").get()->add_component<AudioSource>();
    engine_sound.clip = std::make_shared<AudioClip>(AudioClip{"engine_loop", 1});
    engine_sound.loop = true;
    engine_sound.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(mixer.busy_channels(), 1);
    // Nobody calls stop() here, so the output itself has to notice that the source is gone. Two
    // frames are allowed for that.
    SceneObject::destroy(&engine_sound.object());
    world.frame(1.0f / 60);
    world.frame(1.0f / 60);
    EXPECT_EQ(mixer.busy_channels(), 0) << "a destroyed source's sound stops";
    world.set_audio_output(nullptr);
}

TEST(SdlAudio, AtExitTheDeviceIsClosedOrLeftOpenAndSilent) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (bool leave_open : {false, true}) {
        // Kept outside the inner block because the device is queried after the SdlAudio that
        // opened it has been destroyed.
        SDL_AudioDeviceID device = 0;
        {
            engine::World world;
            frontend::SdlAudio audio;
            ASSERT_TRUE(audio.open());
            if (leave_open) audio.leave_device_open_at_exit();
            device = audio.device();
            world.set_audio_output(&audio);
            looping_music().play();
            world.frame(1.0f / 60);
            ASSERT_EQ(audio.mixer()->busy_channels(), 1);
            EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
            // audio is declared after world and so is destroyed first; the world must let go of it
            // before that.
            world.set_audio_output(nullptr);
        }
        // SDL reports a closed device id as stopped. One left open still exists but is paused, so
        // no callback can reach the mixer that was destroyed with audio.
        EXPECT_EQ(SDL_GetAudioDeviceStatus(device),
                  leave_open ? SDL_AUDIO_PAUSED : SDL_AUDIO_STOPPED)
            << (leave_open ? "left open, its callback no longer runs" : "closed");
        // In this mode nobody else closes the device, so the test does it to avoid carrying it
        // into later tests.
        if (leave_open) SDL_CloseAudioDevice(device);
    }
}

TEST(SdlAudio, WithoutADeviceOneWarningAndTheGameGoesOnSilent) {
    // SDL knows no driver of this name, so opening fails on every machine. The setting stays in
    // the process, which is why each test that needs a device sets its own driver first.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    // Capturing begins before open(), since the one expected warning is written there.
    LogCapture log;
    engine::World world;
    frontend::SdlAudio audio;
    EXPECT_FALSE(audio.open());
    EXPECT_FALSE(audio.active());
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains("No audio device could be opened"));
    // An output that failed to open may still be attached: playing and stepping go on as usual,
    // and the count below shows that no frame repeats the warning.
    world.set_audio_output(&audio);
    looping_music().play();
    world.frame(1.0f / 60);
    world.frame(1.0f / 60);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    world.set_audio_output(nullptr);
}

TEST(SdlAudio, DeferredUpdatesRunOnceTheFrameIsPresented) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::World world;
    frontend::SdlAudio audio;
    ASSERT_TRUE(audio.open());
    // From here on a frame only marks its update as due, and present_done() carries it out. A
    // caller that defers updates must therefore call it after presenting, or new sounds never
    // start.
    audio.defer_updates_until_presented();
    world.set_audio_output(&audio);
    AudioSource& music = looping_music();
    music.play();
    world.frame(1.0f / 60);
    EXPECT_EQ(audio.mixer()->busy_channels(), 0) << "the frame's update waits for its present";
    audio.present_done();
    EXPECT_EQ(audio.mixer()->busy_channels(), 1);
    audio.present_done();  // nothing new is due
    EXPECT_EQ(audio.mixer()->busy_channels(), 1);
    world.set_audio_output(nullptr);
}

TEST(FrameStats, NearestRankPercentilesOverTheLastFrames) {
    // 100 is the size of the window: once it is full, each new value replaces the oldest.
    frontend::FrameStats s(100);
    EXPECT_EQ(s.median(), 0);
    for (int i = 1; i <= 100; ++i) s.add(i);
    // With 100 values the percentile is the value at that rank in sorted order: rank 50 holds 50
    // and rank 99 holds 99, with no averaging between neighbours.
    EXPECT_EQ(s.median(), 50);
    EXPECT_EQ(s.p99(), 99);
    for (int i = 0; i < 50; ++i) s.add(1000);  // the oldest half is replaced
    EXPECT_EQ(s.count(), 100u);
    // The window now holds 51 to 100 and fifty times 1000. Rank 50 is the last of the old values,
    // 100, and rank 51 is already 1000.
    EXPECT_EQ(s.percentile(0.5), 100);
    EXPECT_EQ(s.percentile(0.51), 1000);
}

}  // namespace
