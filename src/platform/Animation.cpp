/*
 * Plays named clips and samples their curves. play picks a clip and rewinds it, advance moves the
 * time once per call, and value evaluates the curve of one property at that time. Stopping leaves
 * the clip and the time in place, so value goes on returning the last pose.
 */
#include "platform/Animation.h"

#include <algorithm>

float AnimationCurve::evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    // Outside the keys the end values hold, and a single key gives its value at all times. The
    // search below relies on keys in rising time order.
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Keyframe& a = keys[i - 1];
            const Keyframe& b = keys[i];
            float span = b.time - a.time;
            float u = span > 0 ? (t - a.time) / span : 1.0f;
            // Smooth in and out between keys, as authored curves usually are.
            u = u * u * (3 - 2 * u);
            // From value 0 at time 0 to value 10 at time 2, t = 0.5 gives u = 0.25, smoothed to
            // 0.15625, so the result is 1.5625.
            return a.value + (b.value - a.value) * u;
        }
    }
    return keys.back().value;
}

void Animation::add_clip(AnimationClip c) {
    // The first clip added becomes the default unless a name was set before.
    if (default_clip.empty()) default_clip = c.name;
    clips_[c.name] = std::move(c);
}

AnimationClip* Animation::clip(const std::string& name) {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}
const AnimationClip* Animation::clip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

float Animation::default_clip_length() const {
    const AnimationClip* c = clip(default_clip);
    return c ? c->length : 0.0f;
}

bool Animation::play() { return play(default_clip); }

bool Animation::play(const std::string& name) {
    // An unknown name leaves the current clip running.
    if (!clip(name)) return false;
    current_ = name;
    time_ = 0;
    playing_ = true;
    // Never cleared in this code: from the first successful play on, value reads the curves
    // instead of the fallback.
    has_sampled_ = true;
    return true;
}

void Animation::stop() { playing_ = false; }

float Animation::speed(const std::string& name) const {
    const AnimationClip* c = clip(name);
    return c ? c->speed : 1.0f;
}
void Animation::set_speed(const std::string& name, float s) {
    if (AnimationClip* c = clip(name)) c->speed = s;
}

void Animation::advance(float dt) {
    if (!playing_) return;
    const AnimationClip* c = clip(current_);
    if (!c) {
        playing_ = false;
        return;
    }
    time_ += dt * c->speed;
    // Handled first, because fmod with a length of 0 gives no usable number.
    if (c->length <= 0) {
        playing_ = false;
        time_ = 0;
    } else if (time_ >= c->length) {
        if (c->loop) {
            // Keeps the overshoot: with length 2, a time of 2.3 becomes 0.3, so the loop does not
            // lose time.
            time_ = std::fmod(time_, c->length);
        } else {
            // Rests exactly on the end, so the final pose stays.
            time_ = c->length;
            playing_ = false;
        }
    } else if (time_ < 0) {
        // Reached with a negative speed: in a loop of length 2, -0.3 becomes 1.7; without looping
        // the time is held at 0.
        time_ = c->loop ? c->length + std::fmod(time_, c->length) : 0;
    }
}

float Animation::value(AnimProperty p, float fallback) const {
    if (!has_sampled_) return fallback;
    const AnimationClip* c = clip(current_);
    if (!c) return fallback;
    for (auto& curve : c->curves)
        if (curve.property == p) return curve.evaluate(time_);
    // The clip has no curve for this property, so the caller's own value stands.
    return fallback;
}

void Animation::on_attach() {}
