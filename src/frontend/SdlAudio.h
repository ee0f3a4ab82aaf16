#pragma once
// The sound back end on SDL_mixer. Each playing AudioSource gets a mixer channel with its clip's
// synthesized sound; a new play() (play count change) restarts it, loop and volume (times the
// listener volume) are honoured, and the global pause holds every channel. The engine hum is
// generated live on its channel so that its pitch follows the source's pitch. When no audio
// device opens the back end warns once and stays silent.
//
// The sounds are made from code, which takes a while for the music: two worker threads start
// making them all as soon as the device opens, so that the first frame finds its music ready
// or nearly so. A sound wanted before a worker has reached it is made on the spot, one a worker
// is making is waited for: a source still starts on the frame it is played.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Audio.h"

struct Mix_Chunk;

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
    // open for the process's end: closing it makes SDL's audio thread play out two more buffers
    // of silence first (about 50 ms at 1024 samples), which nobody hears when the game quits.
    void leave_device_open_at_exit() { close_device_ = false; }
    bool active() const { return open_; }
    void update(float real_dt) override;
    // In the window the frame's update waits until the frame has been presented: update() only
    // notes it and present_done() (called after the swap) runs it. A sound still being made
    // then holds the next frame, not the one on screen; sources still start within their frame.
    void defer_updates_until_presented() { defer_ = true; }
    void present_done();
    static constexpr int kChannels = 32;

    struct EngineVoice {
        std::atomic<float> pitch{1.0f};
        double phase = 0;
        int rate = 44100;
        int channels = 1;
    };

private:
    struct Voice {
        std::weak_ptr<Component> source;
        int channel = -1;
        uint64_t play_count = 0;
        Mix_Chunk* chunk = nullptr;
    };
    class SoundBank;
    void update_now();
    Mix_Chunk* chunk_for(const std::string& clip);
    bool owns(const Voice& v) const;
    void stop(Voice& v);

    bool open_ = false;
    bool close_device_ = true;
    bool defer_ = false;
    bool update_due_ = false;
    bool paused_ = false;
    int rate_ = 44100;
    int channels_ = 1;  // of the device as opened: the sounds are made in its layout
    std::unique_ptr<SoundBank> bank_;
    std::map<SoundKind, Mix_Chunk*> sounds_;  // samples owned by bank_
    std::map<AudioSource*, Voice> voices_;
    std::set<std::string> warned_;
    EngineVoice engines_[kChannels];
};

}  // namespace frontend
