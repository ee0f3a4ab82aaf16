#pragma once
// Audio sources, the listener and the global listener volume and pause. Playback itself is done
// by an AudioOutput back end: the headless one only tracks state and clip lengths.
#include <memory>
#include <string>

#include "platform/SceneObject.h"

struct AudioClip {
    std::string name;     // the clip's identity, e.g. "menu_music", "button_click"
    float length = 1.0f;  // seconds
};

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;  // the engine sound follows the speed through this
    bool play_on_awake = false;

    // Plays from the start (also when already playing).
    void play();
    void stop();
    bool is_playing() const { return playing_; }
    float time() const { return time_; }

    // --- used by the audio back ends ---
    void advance(float dt);  // real seconds; ends a non-looping clip at its length
    uint64_t play_count() const { return play_count_; }  // bumped by every play()
    void on_attach() override;

  private:
    bool playing_ = false;
    float time_ = 0;
    uint64_t play_count_ = 0;
};

class AudioListener : public Component {};

namespace AudioSettings {
float listener_volume();  // 0..1, applies to everything heard
void set_listener_volume(float v);
bool paused();  // global pause: every source holds its place
void set_paused(bool p);
}  // namespace AudioSettings

// A sound back end: the frame loop calls update() once per frame with the real frame time.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    virtual void update(float real_dt) = 0;
};
