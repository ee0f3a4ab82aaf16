#pragma once
// The mixing core of the sound back end: kChannels voices summed into the device's 16-bit
// buffer, the same signal on each of its channels. A voice plays a sound (a short clip's
// samples, a piece of music rendered as it plays, or the engine hum at the voice's pitch) at a
// linear gain, once or looping, and can be paused. The sum is clipped to 16 bits.
//
// Every call takes the mixer's lock for a short while: mix() runs on the device's thread and
// neither allocates nor waits for anything but the lock; the rest runs on the main thread.
#include <cstdint>
#include <mutex>

namespace frontend {

class Music;

struct MixSound {
    enum Kind { Samples, Stream, Hum } kind = Samples;
    const int16_t* samples = nullptr;  // Samples: mono, `frames` of them
    const Music* music = nullptr;      // Stream
    int64_t frames = 0;                // one pass of the sound
};

class AudioMixer {
  public:
    static constexpr int kChannels = 32;
    // A voice as started: its channel (-1 when every channel was busy) and which play of that
    // channel it is, so that a voice cannot touch a channel that has since been given to
    // another sound.
    struct Voice {
        int channel = -1;
        uint64_t play = 0;
    };

    AudioMixer(int rate, int device_channels);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Starts `sound` from its beginning on the first free channel (paused channels are not free).
    // The sound's data must stay in place while it plays.
    Voice play(const MixSound& sound, bool loop, float gain, float pitch, bool paused);
    // Whether the voice still has its channel: playing or paused, not finished nor halted.
    bool holds(Voice v) const;
    void halt(Voice v);
    void halt_all();
    void set(Voice v, float gain, float pitch);
    // Pausing holds every channel where it is; resuming lets every channel go on.
    void pause_all(bool paused);
    int device_channels() const { return device_channels_; }
    int busy_channels() const;
    int paused_channels() const;

    // Writes `frames` frames of the device's channels to `out`.
    void mix(int16_t* out, int frames);

  private:
    struct Channel {
        MixSound sound;
        bool busy = false, loop = false, paused = false;
        float gain = 1, pitch = 1;
        int64_t pos = 0;
        double hum_phase = 0;
        uint64_t play = 0;
    };
    static constexpr int kBlock = 512;
    bool owned(Voice v) const;
    void add(Channel& c, int frames);

    mutable std::mutex mutex_;
    int rate_;
    int device_channels_;
    uint64_t plays_ = 0;
    Channel channels_[kChannels];
    float sum_[kBlock];
    float scratch_[kBlock];
};

}  // namespace frontend
