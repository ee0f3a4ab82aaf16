#include "frontend/SdlAudio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "frontend/QuietStderr.h"
#include "frontend/SoundSynth.h"
#include "platform/Log.h"

namespace frontend {
namespace {
// The order the worker makes the sounds in: the menus' music first (the game starts in them),
// then the driving music and the short ones. A sound asked for before the worker reaches it is
// made on the spot.
constexpr SoundKind kMakeOrder[] = {
    SoundKind::MenuMusic, SoundKind::DrivingMusic, SoundKind::Click,   SoundKind::Checkpoint,
    SoundKind::Star,      SoundKind::Victory,      SoundKind::Fallback};

// The device's callback; `mixer` is SdlAudio's mixer_, set before the device first runs it.
void SDLCALL mix_callback(void* mixer, Uint8* stream, int len) {
    AudioMixer& m = **static_cast<std::unique_ptr<AudioMixer>*>(mixer);
    m.mix(reinterpret_cast<int16_t*>(stream),
          len / static_cast<int>(sizeof(int16_t)) / m.device_channels());
}
}  // namespace

// The sounds, made by the worker or on the spot: a short sound's mono samples, a piece of
// music's events and level. The worker shares the state, so an audio back end that goes away
// while it is still making a sound does not wait for it.
class SdlAudio::SoundBank {
  public:
    explicit SoundBank(int rate) : state_(std::make_shared<State>()) {
        state_->rate = rate;
        for (SoundKind k : kMakeOrder) {
            state_->queue.push_back(k);
            state_->sounds[k].state = Entry::Queued;
        }
        std::thread([s = state_] { work(*s); }).detach();
    }
    ~SoundBank() {
        std::lock_guard lock(state_->mutex);
        state_->queue.clear();  // the worker finishes the sound in hand and stops
    }
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // The sound `kind` for the mixer (main thread); its data stays in place, unchanged, as long
    // as the bank.
    MixSound get(SoundKind kind) {
        State& s = *state_;
        std::unique_lock lock(s.mutex);
        Entry& e = s.sounds[kind];
        if (e.state == Entry::Making) s.made.wait(lock, [&] { return e.state == Entry::Ready; });
        if (e.state != Entry::Ready) {
            // Not reached by the worker yet (or not in the list): made here, now.
            s.queue.erase(std::remove(s.queue.begin(), s.queue.end(), kind), s.queue.end());
            make(s, kind, lock);
        }
        MixSound m;
        if (e.music) {
            m.kind = MixSound::Stream;
            m.music = e.music.get();
            m.frames = e.music->frames();
        } else {
            m.samples = e.samples.data();
            m.frames = static_cast<int64_t>(e.samples.size());
        }
        return m;
    }

  private:
    struct Entry {
        enum State { Queued, Making, Ready } state = Queued;
        std::vector<int16_t> samples;
        std::unique_ptr<Music> music;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable made;
        int rate = 44100;
        std::deque<SoundKind> queue;
        std::map<SoundKind, Entry> sounds;
    };
    static void work(State& s) {
        std::unique_lock lock(s.mutex);
        while (!s.queue.empty()) {
            SoundKind kind = s.queue.front();
            s.queue.pop_front();
            make(s, kind, lock);
        }
    }
    // Makes `kind` with the lock released and marks it ready; called with the lock held.
    static void make(State& s, SoundKind kind, std::unique_lock<std::mutex>& lock) {
        Entry& e = s.sounds[kind];
        e.state = Entry::Making;
        lock.unlock();
        std::unique_ptr<Music> music;
        std::vector<int16_t> samples;
        if (is_music(kind)) {
            music = std::make_unique<Music>(kind, s.rate);
        } else {
            std::vector<float> mono = synthesize(kind, s.rate);
            samples.resize(mono.size());
            std::transform(mono.begin(), mono.end(), samples.begin(), pcm16);
        }
        lock.lock();
        e.music = std::move(music);
        e.samples = std::move(samples);
        e.state = Entry::Ready;
        s.made.notify_all();
    }
    std::shared_ptr<State> state_;
};

SdlAudio::SdlAudio() = default;

SdlAudio::~SdlAudio() {
    if (!open_) return;
    mixer_->halt_all();
    if (close_device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        // Once this returns the callback is not running and will not run again, so the mixer
        // and the sounds can go; the device plays silence until the process ends.
        SDL_PauseAudioDevice(device_, 1);
    }
}

bool SdlAudio::open() {
    std::string problem;
    if (open(problem)) return true;
    warn_no_device(problem);
    return false;
}

void SdlAudio::warn_no_device(const std::string& problem) {
    Log::warning("No audio device could be opened (" + problem + "); the game runs without sound.");
}

bool SdlAudio::open(std::string& problem) {
    // The device starts paused: the mixer is made for the rate and channels it took before its
    // callback first runs.
    SDL_AudioSpec want{}, got{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = mix_callback;
    want.userdata = &mixer_;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            device_ = SDL_OpenAudioDevice(
                nullptr, 0, &want, &got,
                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
            if (device_ == 0) {
                problem = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        } else {
            problem = SDL_GetError();
        }
    }
    if (device_ == 0) return false;
    rate_ = got.freq > 0 ? got.freq : 44100;
    mixer_ = std::make_unique<AudioMixer>(rate_, got.channels > 0 ? got.channels : 1);
    bank_ = std::make_unique<SoundBank>(rate_);
    open_ = true;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

const MixSound& SdlAudio::sound_for(const std::string& clip) {
    SoundKind kind = sound_for_clip(clip);
    if (kind == SoundKind::Fallback && warned_.insert(clip).second)
        Log::warning("No sound for the clip \"" + clip + "\"; a short tone plays instead.");
    auto it = sounds_.find(kind);
    if (it != sounds_.end()) return it->second;
    MixSound sound;
    if (kind == SoundKind::Engine) {
        sound.kind = MixSound::Hum;
        sound.frames = rate_ / 2;  // a source played once hums for half a second
    } else {
        sound = bank_->get(kind);
    }
    return sounds_[kind] = sound;
}

void SdlAudio::update(float) {
    if (!open_) return;
    if (defer_) {
        update_due_ = true;
        return;
    }
    update_now();
}

void SdlAudio::present_done() {
    if (!update_due_) return;
    update_due_ = false;
    update_now();
}

void SdlAudio::update_now() {
    if (AudioSettings::paused() != paused_) {
        paused_ = AudioSettings::paused();
        mixer_->pause_all(paused_);
    }
    // First forget channels that finished, and sources that are gone.
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (v.mixing.channel >= 0 && !mixer_->holds(v.mixing)) v.mixing = {};
        if (v.source.expired() ||
            std::static_pointer_cast<Component>(v.source.lock())->is_destroyed()) {
            mixer_->halt(v.mixing);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    float listener = AudioSettings::listener_volume();
    for (AudioSource* s : find_objects_of_type<AudioSource>(true)) {
        auto [it, fresh] = voices_.try_emplace(s);
        Voice& v = it->second;
        if (fresh) {
            v.source = s->weak_from_this();
            v.play_count = s->play_count();
            if (s->is_playing()) v.play_count = s->play_count() - 1;  // start what already plays
        }
        bool audible = s->clip && s->is_playing() && s->object().active_in_hierarchy();
        if (!audible) {
            mixer_->halt(v.mixing);
            v.mixing = {};
            v.play_count = s->play_count();
            continue;
        }
        float vol = std::clamp(s->volume * listener, 0.0f, 1.0f);
        if (v.play_count != s->play_count() || (v.mixing.channel < 0 && s->loop)) {
            mixer_->halt(v.mixing);
            v.mixing = mixer_->play(sound_for(s->clip->name), s->loop, vol, s->pitch, paused_);
            v.play_count = s->play_count();
        } else {
            mixer_->set(v.mixing, vol, s->pitch);
        }
    }
}

}  // namespace frontend
