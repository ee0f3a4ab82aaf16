/*
 * Mixes the voices as mono floats and writes the clipped sum to each device channel. Starting a
 * sound claims a channel and stamps it with a fresh play number; later calls on that voice act
 * only while channel and number still match, so a stale voice is ignored. The device thread pulls
 * audio through mix(), which advances each running channel and frees it when a one-shot sound
 * ends. One mutex guards the channels, and owned() and add() count on their caller holding it.
 */
#include "frontend/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "frontend/SoundSynth.h"

namespace frontend {

AudioMixer::AudioMixer(int rate, int device_channels)
    : rate_(rate), device_channels_(std::max(1, device_channels)) {}

AudioMixer::Voice AudioMixer::play(const MixSound& sound, bool loop, float gain, float pitch,
                                   bool paused) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kChannels; ++i) {
        Channel& c = channels_[i];
        if (c.busy) continue;
        double phase = c.hum_phase;  // the hum goes on from where this channel left it
        c = Channel{};
        c.sound = sound;
        // An empty sound never becomes busy: looped, it would keep add() turning without ever
        // producing a frame.
        c.busy = sound.frames > 0;
        c.loop = loop;
        c.paused = paused;
        c.gain = gain;
        c.pitch = pitch;
        c.hum_phase = phase;
        c.play = ++plays_;
        return c.busy ? Voice{i, c.play} : Voice{};
    }
    return Voice{};
}

bool AudioMixer::owned(Voice v) const {
    return v.channel >= 0 && v.channel < kChannels && channels_[v.channel].busy &&
           channels_[v.channel].play == v.play;
}

bool AudioMixer::holds(Voice v) const {
    std::lock_guard lock(mutex_);
    return owned(v);
}

void AudioMixer::halt(Voice v) {
    std::lock_guard lock(mutex_);
    if (owned(v)) channels_[v.channel].busy = false;
}

void AudioMixer::halt_all() {
    std::lock_guard lock(mutex_);
    for (Channel& c : channels_) c.busy = false;
}

void AudioMixer::set(Voice v, float gain, float pitch) {
    std::lock_guard lock(mutex_);
    if (!owned(v)) return;
    channels_[v.channel].gain = gain;
    channels_[v.channel].pitch = pitch;
}

void AudioMixer::pause_all(bool paused) {
    std::lock_guard lock(mutex_);
    // Idle channels stay unpaused, and a voice started later follows its own paused argument
    // instead.
    for (Channel& c : channels_) c.paused = paused && c.busy;
}

int AudioMixer::busy_channels() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(std::begin(channels_), std::end(channels_),
                                          [](const Channel& c) { return c.busy; }));
}

int AudioMixer::paused_channels() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(std::begin(channels_), std::end(channels_),
                                          [](const Channel& c) { return c.busy && c.paused; }));
}

// Adds `frames` of the channel's sound at its gain to sum_, from its position on: a loop starts
// over at the end, a sound played once frees its channel there.
void AudioMixer::add(Channel& c, int frames) {
    int done = 0;
    while (done < frames && c.busy) {
        // Stops at the end of the block or of the sound, whichever is nearer. With 512 frames
        // wanted, a 1000-frame loop at position 900 gives 100 frames, returns to 0 and gives the
        // other 412.
        int n = static_cast<int>(std::min<int64_t>(frames - done, c.sound.frames - c.pos));
        float* sum = sum_ + done;
        switch (c.sound.kind) {
            case MixSound::Samples: {
                const int16_t* s = c.sound.samples + c.pos;
                for (int i = 0; i < n; ++i) sum[i] += s[i] * c.gain;
                break;
            }
            case MixSound::Stream:
                c.sound.music->render(scratch_, c.pos, n);
                for (int i = 0; i < n; ++i) sum[i] += pcm16(scratch_[i]) * c.gain;
                break;
            case MixSound::Hum:
                // The pitch matters only for this kind; samples and streams ignore it.
                engine_hum(scratch_, n, rate_, c.pitch, c.hum_phase);
                for (int i = 0; i < n; ++i) sum[i] += pcm16(scratch_[i]) * c.gain;
                break;
        }
        done += n;
        c.pos += n;
        if (c.pos >= c.sound.frames) {
            c.pos = 0;
            if (!c.loop) c.busy = false;
        }
    }
}

void AudioMixer::mix(int16_t* out, int frames) {
    std::lock_guard lock(mutex_);
    // Works in pieces because sum_ and scratch_ hold kBlock frames: 1200 frames go as 512, 512 and
    // 176.
    for (int at = 0; at < frames; at += kBlock) {
        const int n = std::min(kBlock, frames - at);
        std::fill(sum_, sum_ + n, 0.0f);
        for (Channel& c : channels_)
            if (c.busy && !c.paused) add(c, n);
        for (int i = 0; i < n; ++i) {
            // Clipped only after the voices are summed, so opposite signs can still cancel: 40000
            // and -10000 give 30000, not 22767.
            auto v = static_cast<int16_t>(std::clamp(std::lrint(sum_[i]), -32768L, 32767L));
            for (int k = 0; k < device_channels_; ++k) *out++ = v;
        }
    }
}

}  // namespace frontend
