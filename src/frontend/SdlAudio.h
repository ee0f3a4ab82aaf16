#pragma once
// The sound back end on SDL's audio device, mixed by our own AudioMixer in the device's
// callback. Each playing AudioSource gets a mixer channel with its clip's sound; a new play()
// (play count change) restarts it, loop and volume (times the listener volume) are honoured,
// and the global pause holds every channel (a sound started while paused starts paused).
// Channels that finished are forgotten; sources destroyed or gone stop. The engine hum is
// generated live on its channel so that its pitch follows the source's pitch. When no audio
// device opens the back end warns once and stays silent.
//
// The short sounds are made whole from code; the music is rendered a block at a time as it
// plays and never stored whole, but finding its level takes one pass over it. A worker thread
// starts that work as soon as the device opens, so that the first frame finds its music ready
// or nearly so. A sound wanted before the worker has reached it is made on the spot, one the
// worker is making is waited for: a source still starts on the frame it is played.
#include <SDL2/SDL_audio.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "frontend/AudioMixer.h"
#include "platform/Audio.h"

namespace frontend {

enum class SoundKind;

class SdlAudio : public AudioOutput {
  public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    // Opens the device and starts making the sounds; false (one warning logged) when there is
    // no device.
    bool open();
    // The same without the warning: false with `problem` saying why no device opened, for
    // warn_no_device() later.
    bool open(std::string& problem);
    static void warn_no_device(const std::string& problem);
    // From now on the destructor halts every channel and frees the sounds but leaves the device
    // open (paused: silent, its callback no longer called) for the process's end: closing it
    // makes SDL's audio thread play out two more buffers of silence first (about 50 ms at 1024
    // samples), which nobody hears when the game quits.
    void leave_device_open_at_exit() { close_device_ = false; }
    bool active() const { return open_; }
    SDL_AudioDeviceID device() const { return device_; }
    // The mixer while the device is open (tests look at its channels).
    AudioMixer* mixer() { return mixer_.get(); }
    void update(float real_dt) override;
    // In the window the frame's update waits until the frame has been presented: update() only
    // notes it and present_done() (called after the swap) runs it. A sound still being made
    // then holds the next frame, not the one on screen; sources still start within their frame.
    void defer_updates_until_presented() { defer_ = true; }
    void present_done();
    static constexpr int kChannels = AudioMixer::kChannels;

  private:
    struct Voice {
        std::weak_ptr<Component> source;
        AudioMixer::Voice mixing;
        uint64_t play_count = 0;
    };
    class SoundBank;
    void update_now();
    const MixSound& sound_for(const std::string& clip);

    bool open_ = false;
    bool close_device_ = true;
    bool defer_ = false;
    bool update_due_ = false;
    bool paused_ = false;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 44100;
    std::unique_ptr<SoundBank> bank_;
    std::unique_ptr<AudioMixer> mixer_;
    std::map<SoundKind, MixSound> sounds_;  // data owned by bank_
    std::map<AudioSource*, Voice> voices_;
    std::set<std::string> warned_;
};

}  // namespace frontend
