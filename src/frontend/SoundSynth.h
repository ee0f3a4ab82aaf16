#pragma once
// The game's sounds, made from code: menu music, driving music, the button click, the checkpoint
// chime, the star sound, the victory jingle and a fallback tone. The short ones are made whole;
// the music is kept as its note events (Music) and rendered as it plays, a block at a time. The
// engine hum is generated live too, so that its pitch can follow the bus's speed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

enum class SoundKind {
    MenuMusic,
    DrivingMusic,
    Click,
    Checkpoint,
    Star,
    Victory,
    Engine,
    Fallback
};

// Which sound a clip name stands for ("menu_music", "BTSound", "checkpoint", ...).
SoundKind sound_for_clip(const std::string& clip_name);

bool is_music(SoundKind kind);

// Mono samples in -1..1 at `rate` samples per second, the whole sound at once.
std::vector<float> synthesize(SoundKind kind, int rate);

// A sample in -1..1 as the device plays it.
inline int16_t pcm16(float v) { return static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32000); }

// The menu or driving music as its note events, sorted by start. render() gives any block of
// the piece's samples, the same as synthesize() (to float rounding), by summing only the events
// that overlap the block. Building one renders the piece once, block by block, for its peak.
class Music {
  public:
    Music(SoundKind kind, int rate);
    int64_t frames() const { return frames_; }
    // Samples [t0, t0 + n) of the piece; those past its end are silent. No allocation.
    void render(float* out, int64_t t0, int n) const;

    struct Event {
        enum Kind : uint8_t { Note, Bass, Kick, Hat } kind = Note;
        int64_t start = 0;   // first sample
        int64_t length = 0;  // samples, cut at the piece's end
        double dur = 0;      // seconds, where the release envelopes end
        double freq = 0, amp = 0, decay = 0, bright = 0;
        uint32_t seed = 0;  // of a hat's noise
    };

  private:
    void render_raw(float* out, int64_t t0, int n) const;
    std::vector<Event> events_;
    std::vector<int64_t> reach_;  // the latest end among events_[0..k]: a block's first candidate
    int64_t frames_ = 0;
    int rate_;
    float scale_ = 1;
};

// One block of the engine hum: `pitch` 1 is idle; phase carries over between blocks.
void engine_hum(float* out, int frames, int rate, float pitch, double& phase);

}  // namespace frontend
