/*
 * Tracks playback state without producing sound: play() rewinds, advance() moves the position on
 * and wraps or ends it at the clip's length. The global volume and pause flag are kept here too.
 */
#include "platform/Audio.h"

#include "platform/Globals.h"

void AudioSource::play() {
    playing_ = clip != nullptr;
    time_ = 0;
    ++play_count_;
}

void AudioSource::stop() {
    playing_ = false;
    time_ = 0;
}

void AudioSource::advance(float dt) {
    if (!playing_ || !clip) return;
    // A pitch of zero or below counts as normal speed.
    time_ += dt * (pitch > 0 ? pitch : 1.0f);
    if (time_ >= clip->length) {
        // A looping clip of zero length ends instead, since subtracting zero would never leave the
        // loop below.
        if (loop && clip->length > 0) {
            while (time_ >= clip->length) time_ -= clip->length;
        } else {
            playing_ = false;
            time_ = 0;
        }
    }
}

void AudioSource::on_attach() {}

namespace AudioSettings {
namespace {
float g_volume = 1.0f;
bool g_paused = false;
const GlobalReset reset_settings([] {
    g_volume = 1.0f;
    g_paused = false;
});
}  // namespace
float listener_volume() { return g_volume; }
void set_listener_volume(float v) { g_volume = v < 0 ? 0 : (v > 1 ? 1 : v); }
bool paused() { return g_paused; }
void set_paused(bool p) { g_paused = p; }
}  // namespace AudioSettings
