#pragma once
// The sound back end on SDL_mixer. Each playing AudioSource gets a mixer channel with its clip's
// synthesized sound; a new play() (play count change) restarts it, loop and volume (times the
// listener volume) are honoured, and the global pause holds every channel. The engine hum is
// generated live on its channel so that its pitch follows the source's pitch. When no audio
// device opens the back end warns once and stays silent.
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
    // Opens the device and makes the sounds; false (one warning logged) when there is none.
    bool open();
    bool active() const { return open_; }
    void update(float real_dt) override;
    static constexpr int kChannels = 32;

    struct EngineVoice {
        std::atomic<float> pitch{1.0f};
        double phase = 0;
        int rate = 44100;
    };

private:
    struct Voice {
        std::weak_ptr<Component> source;
        int channel = -1;
        uint64_t play_count = 0;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* chunk_for(const std::string& clip);
    bool owns(const Voice& v) const;
    void stop(Voice& v);

    bool open_ = false;
    bool paused_ = false;
    int rate_ = 44100;
    std::map<SoundKind, std::pair<std::vector<int16_t>, Mix_Chunk*>> sounds_;
    std::map<AudioSource*, Voice> voices_;
    std::set<std::string> warned_;
    EngineVoice engines_[kChannels];
};

}  // namespace frontend
