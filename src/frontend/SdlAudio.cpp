#include "frontend/SdlAudio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "frontend/QuietStderr.h"
#include "frontend/SoundSynth.h"
#include "platform/Log.h"

namespace frontend {
namespace {
// Writes the live engine hum over the channel's (silent) samples.
void engine_effect(int, void* stream, int len, void* udata) {
    auto* ev = static_cast<SdlAudio::EngineVoice*>(udata);
    int frames = len / 4;  // 16-bit stereo
    static thread_local std::vector<float> buf;
    buf.resize(static_cast<size_t>(frames));
    engine_hum(buf.data(), frames, ev->rate, ev->pitch.load(), ev->phase);
    auto* out = static_cast<int16_t*>(stream);
    for (int i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(std::clamp(buf[i], -1.0f, 1.0f) * 32000);
        out[2 * i] = out[2 * i + 1] = s;
    }
}
}  // namespace

SdlAudio::SdlAudio() = default;

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [k, s] : sounds_) Mix_FreeChunk(s.second);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::open() {
    bool opened = false;
    {
        QuietStderr quiet;
        opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                 Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    }
    if (!opened) {
        Log::warning(std::string("No audio device could be opened (") + SDL_GetError() +
                     "); the game runs without sound.");
        return false;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    rate_ = freq > 0 ? freq : 44100;
    Mix_AllocateChannels(kChannels);
    for (auto& e : engines_) e.rate = rate_;
    open_ = true;
    return true;
}

Mix_Chunk* SdlAudio::chunk_for(const std::string& clip) {
    SoundKind kind = sound_for_clip(clip);
    if (kind == SoundKind::Fallback && warned_.insert(clip).second)
        Log::warning("No sound for the clip \"" + clip + "\"; a short tone plays instead.");
    auto it = sounds_.find(kind);
    if (it != sounds_.end()) return it->second.second;
    std::vector<float> mono = synthesize(kind, rate_);
    std::vector<int16_t> pcm(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i)
        pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(std::clamp(mono[i], -1.0f, 1.0f) * 32000);
    auto& slot = sounds_[kind];
    slot.first = std::move(pcm);
    slot.second = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(slot.first.data()),
                                    static_cast<Uint32>(slot.first.size() * sizeof(int16_t)));
    return slot.second;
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
