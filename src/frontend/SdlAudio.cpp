#include "frontend/SdlAudio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "frontend/QuietStderr.h"
#include "frontend/SoundSynth.h"
#include "platform/Log.h"

namespace frontend {
namespace {
// Writes the live engine hum over the channel's (silent) samples.
void engine_effect(int, void* stream, int len, void* udata) {
    auto* ev = static_cast<SdlAudio::EngineVoice*>(udata);
    const int channels = ev->channels;
    int frames = len / (2 * channels);  // 16-bit samples
    static thread_local std::vector<float> buf;
    buf.resize(static_cast<size_t>(frames));
    engine_hum(buf.data(), frames, ev->rate, ev->pitch.load(), ev->phase);
    auto* out = static_cast<int16_t*>(stream);
    for (int i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(std::clamp(buf[i], -1.0f, 1.0f) * 32000);
        for (int c = 0; c < channels; ++c) out[channels * i + c] = s;
    }
}
// A sound as the mixer plays it: 16-bit samples, the same on every channel of the device.
std::vector<int16_t> make_pcm(SoundKind kind, int rate, int channels) {
    std::vector<float> mono = synthesize(kind, rate);
    std::vector<int16_t> pcm(mono.size() * static_cast<size_t>(channels));
    for (size_t i = 0; i < mono.size(); ++i) {
        auto s = static_cast<int16_t>(std::clamp(mono[i], -1.0f, 1.0f) * 32000);
        for (int c = 0; c < channels; ++c) pcm[channels * i + c] = s;
    }
    return pcm;
}

// The order the worker makes the sounds in: the menus' music first (the game starts in them),
// then the driving music and the short ones. One worker keeps a single sound's working buffers
// alive at a time; a sound asked for before the worker reaches it is made on the spot.
constexpr SoundKind kMakeOrder[] = {SoundKind::MenuMusic,  SoundKind::DrivingMusic, SoundKind::Click,
                                    SoundKind::Checkpoint, SoundKind::Star,         SoundKind::Victory,
                                    SoundKind::Fallback,   SoundKind::Engine};
constexpr int kSoundWorkers = 1;
}  // namespace

// The sounds' samples, made by the workers or on the spot. The workers share the state, so an
// audio back end that goes away while one is still making a sound does not wait for it.
class SdlAudio::SoundBank {
public:
    SoundBank(int rate, int channels) : state_(std::make_shared<State>()) {
        state_->rate = rate;
        state_->channels = channels;
        for (SoundKind k : kMakeOrder) {
            state_->queue.push_back(k);
            state_->sounds[k].state = Entry::Queued;
        }
        for (int i = 0; i < kSoundWorkers; ++i) std::thread([s = state_] { work(*s); }).detach();
    }
    ~SoundBank() {
        std::lock_guard lock(state_->mutex);
        state_->queue.clear();  // a worker finishes the sound in hand and stops
    }
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // The samples of `kind` (main thread); they stay in place, unchanged, as long as the bank.
    std::vector<int16_t>& get(SoundKind kind) {
        State& s = *state_;
        std::unique_lock lock(s.mutex);
        Entry& e = s.sounds[kind];
        if (e.state == Entry::Making) s.made.wait(lock, [&] { return e.state == Entry::Ready; });
        if (e.state == Entry::Ready) return e.pcm;
        // Not reached by a worker yet (or not in the list): made here, now.
        s.queue.erase(std::remove(s.queue.begin(), s.queue.end(), kind), s.queue.end());
        make(s, kind, lock);
        return e.pcm;
    }

private:
    struct Entry {
        enum State { Queued, Making, Ready } state = Queued;
        std::vector<int16_t> pcm;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable made;
        int rate = 44100;
        int channels = 1;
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
        std::vector<int16_t> pcm = make_pcm(kind, s.rate, s.channels);
        lock.lock();
        e.pcm = std::move(pcm);
        e.state = Entry::Ready;
        s.made.notify_all();
    }
    std::shared_ptr<State> state_;
};

SdlAudio::SdlAudio() = default;

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [k, chunk] : sounds_) Mix_FreeChunk(chunk);  // the mixer holds none of them now
    if (close_device_) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    bool opened = false;
    {
        QuietStderr quiet;
        opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                 Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024) == 0;
    }
    if (!opened) {
        problem = SDL_GetError();
        return false;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    rate_ = freq > 0 ? freq : 44100;
    channels_ = channels > 0 ? channels : 1;
    Mix_AllocateChannels(kChannels);
    for (auto& e : engines_) {
        e.rate = rate_;
        e.channels = channels_;
    }
    bank_ = std::make_unique<SoundBank>(rate_, channels_);
    open_ = true;
    return true;
}

Mix_Chunk* SdlAudio::chunk_for(const std::string& clip) {
    SoundKind kind = sound_for_clip(clip);
    if (kind == SoundKind::Fallback && warned_.insert(clip).second)
        Log::warning("No sound for the clip \"" + clip + "\"; a short tone plays instead.");
    auto it = sounds_.find(kind);
    if (it != sounds_.end()) return it->second;
    std::vector<int16_t>& pcm = bank_->get(kind);
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()),
                                         static_cast<Uint32>(pcm.size() * sizeof(int16_t)));
    sounds_[kind] = chunk;
    return chunk;
}

bool SdlAudio::owns(const Voice& v) const {
    return v.channel >= 0 && Mix_Playing(v.channel) && Mix_GetChunk(v.channel) == v.chunk;
}

void SdlAudio::stop(Voice& v) {
    if (owns(v)) Mix_HaltChannel(v.channel);
    v.channel = -1;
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
        if (paused_)
            Mix_Pause(-1);
        else
            Mix_Resume(-1);
    }
    // First forget channels that finished or were given to another sound, and sources that
    // are gone, so that no channel is halted on behalf of a sound that no longer owns it.
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (v.channel >= 0 && !owns(v)) v.channel = -1;
        if (v.source.expired() || std::static_pointer_cast<Component>(v.source.lock())->is_destroyed()) {
            stop(v);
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
            stop(v);
            v.play_count = s->play_count();
            continue;
        }
        if (v.play_count != s->play_count() || (v.channel < 0 && s->loop)) {
            stop(v);
            v.chunk = chunk_for(s->clip->name);
            v.channel = v.chunk ? Mix_PlayChannel(-1, v.chunk, s->loop ? -1 : 0) : -1;
            v.play_count = s->play_count();
            if (v.channel >= 0 && sound_for_clip(s->clip->name) == SoundKind::Engine)
                Mix_RegisterEffect(v.channel, engine_effect, nullptr, &engines_[v.channel]);
            if (v.channel >= 0 && paused_) Mix_Pause(v.channel);
        }
        if (v.channel >= 0) {
            float vol = std::clamp(s->volume * listener, 0.0f, 1.0f);
            Mix_Volume(v.channel, static_cast<int>(std::lround(vol * MIX_MAX_VOLUME)));
            engines_[v.channel].pitch.store(s->pitch);
        }
    }
}

}  // namespace frontend
