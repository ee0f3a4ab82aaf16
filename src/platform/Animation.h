#pragma once
// Animation components with named clips. A clip has a length and simple property curves (scale,
// alpha, position offset, rotation); the frame loop advances playing clips in game time and the
// front end applies the evaluated values when drawing.
#include <map>
#include <string>
#include <vector>

#include "platform/SceneObject.h"

enum class AnimProperty { Scale, Alpha, OffsetX, OffsetY, RotationZ };

struct Keyframe {
    float time = 0;
    float value = 0;
};

struct AnimationCurve {
    AnimProperty property = AnimProperty::Scale;
    std::vector<Keyframe> keys;  // sorted by time; values between keys are interpolated
    float evaluate(float t) const;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = false;
    std::vector<AnimationCurve> curves;
    float speed = 1.0f;  // playback speed of this clip's state
};

class Animation : public Component {
  public:
    bool play_automatically = true;  // play the default clip when the object is first active
    std::string default_clip;

    void add_clip(AnimationClip clip);
    AnimationClip* clip(const std::string& name);
    const AnimationClip* clip(const std::string& name) const;
    const std::map<std::string, AnimationClip>& clips() const { return clips_; }
    // Length in seconds of the default clip (0 when there is none).
    float default_clip_length() const;

    // Plays from the start, stopping the clip that played (a missing clip plays nothing).
    bool play();
    bool play(const std::string& name);
    void stop();
    bool is_playing() const { return playing_; }
    bool is_playing(const std::string& name) const { return playing_ && current_ == name; }
    const std::string& current_clip() const { return current_; }
    float time() const { return time_; }
    // Speed of a clip's state (1 = normal).
    float speed(const std::string& name) const;
    void set_speed(const std::string& name, float s);

    // Advances by dt seconds of game time (the frame loop calls this).
    void advance(float dt);
    // Evaluated value of a property now; `fallback` when no curve of the current clip has it.
    float value(AnimProperty p, float fallback) const;
    void on_attach() override;
    bool auto_started = false;

  private:
    std::map<std::string, AnimationClip> clips_;
    std::string current_;
    float time_ = 0;
    bool playing_ = false;
    bool has_sampled_ = false;  // a clip has played and rests on its last values
};
