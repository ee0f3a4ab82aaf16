#include "frontend/SoundSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace frontend {
namespace {
constexpr double kTau = 6.283185307179586;

double midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The hats' noise: a linear congruential sequence, and its value in -1..1.
uint32_t lcg(uint32_t seed) { return seed * 1664525u + 1013904223u; }
float lcg_noise(uint32_t seed) { return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f; }

struct Buffer {
    std::vector<float> s;
    int rate;
    Buffer(double seconds, int r) : s(static_cast<size_t>(seconds * r)), rate(r) {}
    // A plucked or bell-like note: sine partials with an exponential decay.
    void note(double start, double dur, double freq, double amp, double decay,
              double bright = 0.3) {
        size_t a = static_cast<size_t>(start * rate), n = static_cast<size_t>(dur * rate);
        for (size_t i = 0; i < n && a + i < s.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            double env = std::min(1.0, t * 200.0) * std::exp(-t * decay);
            double rel = std::min(1.0, (dur - t) * 30.0);  // no click at the end
            double v = std::sin(kTau * freq * t) + bright * std::sin(kTau * 2 * freq * t) +
                       bright * 0.4 * std::sin(kTau * 3 * freq * t);
            s[a + i] += static_cast<float>(amp * env * rel * v);
        }
    }
    // A soft square-ish bass (band-limited by a few odd partials).
    void bass(double start, double dur, double freq, double amp) {
        size_t a = static_cast<size_t>(start * rate), n = static_cast<size_t>(dur * rate);
        for (size_t i = 0; i < n && a + i < s.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            double env =
                std::min(1.0, t * 150.0) * std::min(1.0, (dur - t) * 40.0) * std::exp(-t * 2.0);
            double v = 0;
            for (int k = 1; k <= 7; k += 2) v += std::sin(kTau * freq * k * t) / k;
            s[a + i] += static_cast<float>(amp * env * v);
        }
    }
    void kick(double start, double amp) {
        size_t a = static_cast<size_t>(start * rate), n = static_cast<size_t>(0.25 * rate);
        double phase = 0;
        for (size_t i = 0; i < n && a + i < s.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            double f = 45 + 110 * std::exp(-t * 30);
            phase += kTau * f / rate;
            s[a + i] += static_cast<float>(amp * std::exp(-t * 14) * std::sin(phase));
        }
    }
    void hat(double start, double amp, uint32_t& seed) {
        size_t a = static_cast<size_t>(start * rate), n = static_cast<size_t>(0.05 * rate);
        float prev = 0;
        for (size_t i = 0; i < n && a + i < s.size(); ++i) {
            seed = lcg(seed);
            float noise = lcg_noise(seed);
            float hp = noise - prev;  // crude high-pass: a hiss, not a thump
            prev = noise;
            double t = static_cast<double>(i) / rate;
            s[a + i] += static_cast<float>(amp * std::exp(-t * 70) * hp);
        }
    }
    void normalize(float peak) {
        float m = 0;
        for (float v : s) m = std::max(m, std::fabs(v));
        if (m > 0)
            for (float& v : s) v *= peak / m;
    }
};

// The two pieces of music, written once for both renderings: into a Buffer whole (synthesize)
// and into a list of events that Music renders block by block.
constexpr double kMenuBeat = 0.6;
constexpr double kDrivingBeat = 60.0 / 128;
constexpr float kMusicPeak = 0.55f;

double music_seconds(SoundKind kind) {
    return 32 * (kind == SoundKind::MenuMusic ? kMenuBeat : kDrivingBeat);
}

template <class Sink>
void menu_score(Sink& b) {
    // 100 beats a minute, eight bars: C, A minor, F, G, two bars each; arpeggio, bass and pad.
    const double beat = kMenuBeat;
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int bar = 0; bar < 8; ++bar) {
        const int* c = chords[bar / 2];
        double t0 = bar * 4 * beat;
        b.bass(t0, 2 * beat, midi(c[0] - 24), 0.22);
        b.bass(t0 + 2 * beat, 2 * beat, midi(c[0] - 24), 0.18);
        for (int k = 0; k < 3; ++k) b.note(t0, 4 * beat, midi(c[k]), 0.06, 0.6, 0.1);
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int e = 0; e < 8; ++e)
            b.note(t0 + e * beat / 2, beat, midi(c[pattern[e]] + 12), 0.14, 5.0, 0.25);
    }
}

template <class Sink>
void driving_score(Sink& b) {
    // 128 beats a minute, eight bars: A minor, F, C, G; driving bass, kick and hats, a lead.
    const double beat = kDrivingBeat;
    const int roots[4] = {45, 41, 48, 43};
    const int lead[16] = {69, 72, 76, 72, 65, 69, 72, 69, 67, 72, 76, 79, 67, 71, 74, 71};
    uint32_t seed = 7;
    for (int bar = 0; bar < 8; ++bar) {
        double t0 = bar * 4 * beat;
        int root = roots[bar % 4];
        for (int e = 0; e < 8; ++e) {
            b.bass(t0 + e * beat / 2, beat / 2, midi(root - 12 + (e % 2 ? 12 : 0)), 0.2);
            b.hat(t0 + e * beat / 2 + beat / 4, 0.12, seed);
        }
        for (int q = 0; q < 4; ++q) b.kick(t0 + q * beat, 0.5);
        for (int q = 0; q < 4; ++q)
            b.note(t0 + q * beat, beat * 0.9, midi(lead[(bar % 4) * 4 + q]), 0.1, 4.0, 0.35);
    }
}

template <class Sink>
void write_music(SoundKind kind, Sink& b) {
    if (kind == SoundKind::MenuMusic)
        menu_score(b);
    else
        driving_score(b);
}

std::vector<float> whole_music(SoundKind kind, int rate) {
    Buffer b(music_seconds(kind), rate);
    write_music(kind, b);
    b.normalize(kMusicPeak);
    return b.s;
}

// Collects a piece's events with the sample spans a Buffer of the piece's length would give them.
struct EventList {
    using Event = Music::Event;
    std::vector<Event> events;
    int rate;
    int64_t size;
    EventList(double seconds, int r)
        : rate(r), size(static_cast<int64_t>(static_cast<size_t>(seconds * r))) {}
    Event& add(Event::Kind kind, double start, double dur) {
        Event e;
        e.kind = kind;
        e.start = static_cast<int64_t>(static_cast<size_t>(start * rate));
        e.length = std::clamp<int64_t>(size - e.start, 0,
                                       static_cast<int64_t>(static_cast<size_t>(dur * rate)));
        e.dur = dur;
        return events.emplace_back(e);
    }
    void note(double start, double dur, double freq, double amp, double decay,
              double bright = 0.3) {
        Event& e = add(Event::Note, start, dur);
        e.freq = freq;
        e.amp = amp;
        e.decay = decay;
        e.bright = bright;
    }
    void bass(double start, double dur, double freq, double amp) {
        Event& e = add(Event::Bass, start, dur);
        e.freq = freq;
        e.amp = amp;
    }
    void kick(double start, double amp) { add(Event::Kick, start, 0.25).amp = amp; }
    void hat(double start, double amp, uint32_t& seed) {
        Event& e = add(Event::Hat, start, 0.05);
        e.amp = amp;
        e.seed = seed;  // the seed the hat starts from; the next hat's follows its samples
        for (int64_t i = 0; i < e.length; ++i) seed = lcg(seed);
    }
};

// Each event adds its samples [i0, i1) (counted from its start) to out[0 .. i1 - i0), with the
// same formulas as Buffer; the oscillators step by rotation from their exact value at i0.
void add_note(const Music::Event& e, int rate, int64_t i0, int64_t i1, float* out) {
    const double w = kTau * e.freq / rate;
    double t = static_cast<double>(i0) / rate;
    double c = std::cos(kTau * e.freq * t), s = std::sin(kTau * e.freq * t);
    const double cw = std::cos(w), sw = std::sin(w);
    double decay = std::exp(-t * e.decay);
    const double decay_step = std::exp(-e.decay / rate);
    for (int64_t i = i0; i < i1; ++i) {
        t = static_cast<double>(i) / rate;
        double env = std::min(1.0, t * 200.0) * decay;
        double rel = std::min(1.0, (e.dur - t) * 30.0);
        double v = s + e.bright * (2 * s * c) + e.bright * 0.4 * (s * (3 - 4 * s * s));
        *out++ += static_cast<float>(e.amp * env * rel * v);
        double cn = c * cw - s * sw;
        s = s * cw + c * sw;
        c = cn;
        decay *= decay_step;
    }
}

void add_bass(const Music::Event& e, int rate, int64_t i0, int64_t i1, float* out) {
    const double w = kTau * e.freq / rate;
    double t = static_cast<double>(i0) / rate;
    double c = std::cos(kTau * e.freq * t), s = std::sin(kTau * e.freq * t);
    const double cw = std::cos(w), sw = std::sin(w);
    double decay = std::exp(-t * 2.0);
    const double decay_step = std::exp(-2.0 / rate);
    for (int64_t i = i0; i < i1; ++i) {
        t = static_cast<double>(i) / rate;
        double env = std::min(1.0, t * 150.0) * std::min(1.0, (e.dur - t) * 40.0) * decay;
        // sin((k + 2) x) = 2 cos(2x) sin(k x) - sin((k - 2) x), for the odd partials 1 to 7.
        double c2 = 2 * (1 - 2 * s * s);
        double s3 = c2 * s + s, s5 = c2 * s3 - s, s7 = c2 * s5 - s3;
        double v = s + s3 / 3 + s5 / 5 + s7 / 7;
        *out++ += static_cast<float>(e.amp * env * v);
        double cn = c * cw - s * sw;
        s = s * cw + c * sw;
        c = cn;
        decay *= decay_step;
    }
}

void add_kick(const Music::Event& e, int rate, int64_t i0, int64_t i1, float* out) {
    // The phase sums kTau * f / rate over the samples so far, f = 45 + 110 exp(-30 t): the sum
    // up to i0 in closed form, the rest step by step.
    const double q30 = std::exp(-30.0 / rate), q14 = std::exp(-14.0 / rate);
    double n = static_cast<double>(i0);
    double phase = kTau / rate * (45 * n + 110 * (1 - std::pow(q30, n)) / (1 - q30));
    double t = n / rate;
    double e30 = std::exp(-t * 30), e14 = std::exp(-t * 14);
    for (int64_t i = i0; i < i1; ++i) {
        phase += kTau * (45 + 110 * e30) / rate;
        *out++ += static_cast<float>(e.amp * e14 * std::sin(phase));
        e30 *= q30;
        e14 *= q14;
    }
}

void add_hat(const Music::Event& e, int rate, int64_t i0, int64_t i1, float* out) {
    uint32_t seed = e.seed;
    float prev = 0;
    for (int64_t i = 0; i < i1; ++i) {
        seed = lcg(seed);
        float noise = lcg_noise(seed);
        float hp = noise - prev;
        prev = noise;
        if (i < i0) continue;
        double t = static_cast<double>(i) / rate;
        *out++ += static_cast<float>(e.amp * std::exp(-t * 70) * hp);
    }
}
}  // namespace

SoundKind sound_for_clip(const std::string& clip_name) {
    std::string n = clip_name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    auto has = [&n](const char* w) { return n.find(w) != std::string::npos; };
    if (has("engine") || has("motor")) return SoundKind::Engine;
    if (has("click") || has("button") || has("btsound")) return SoundKind::Click;
    if (has("check")) return SoundKind::Checkpoint;
    if (has("star")) return SoundKind::Star;
    if (has("victory") || has("win")) return SoundKind::Victory;
    if (has("driv") || has("playarea") || has("play_area") || has("game_music"))
        return SoundKind::DrivingMusic;
    if (has("menu") || has("background") || has("music")) return SoundKind::MenuMusic;
    return SoundKind::Fallback;
}

std::vector<float> synthesize(SoundKind kind, int rate) {
    switch (kind) {
        case SoundKind::MenuMusic:
        case SoundKind::DrivingMusic:
            return whole_music(kind, rate);
        case SoundKind::Click: {
            Buffer b(0.07, rate);
            b.note(0, 0.07, 1750, 0.5, 70, 0.2);
            b.note(0, 0.07, 900, 0.3, 90, 0.0);
            return b.s;
        }
        case SoundKind::Checkpoint: {
            Buffer b(0.9, rate);
            b.note(0, 0.9, midi(88), 0.4, 5, 0.15);
            b.note(0.12, 0.78, midi(95), 0.4, 5, 0.15);
            b.normalize(0.7f);
            return b.s;
        }
        case SoundKind::Star: {
            Buffer b(0.8, rate);
            const int notes[4] = {84, 88, 91, 96};
            for (int i = 0; i < 4; ++i)
                b.note(i * 0.07, 0.8 - i * 0.07, midi(notes[i]), 0.3, 7, 0.3);
            b.normalize(0.7f);
            return b.s;
        }
        case SoundKind::Victory: {
            Buffer b(2.4, rate);
            const int notes[4] = {72, 76, 79, 84};
            for (int i = 0; i < 4; ++i) b.note(i * 0.16, 0.5, midi(notes[i]), 0.3, 4, 0.3);
            for (int n : {72, 76, 79, 84}) b.note(0.7, 1.7, midi(n), 0.2, 1.8, 0.25);
            b.bass(0.7, 1.6, midi(48), 0.25);
            b.normalize(0.75f);
            return b.s;
        }
        case SoundKind::Engine:
            return std::vector<float>(static_cast<size_t>(rate / 2), 0.0f);  // the hum is live
        case SoundKind::Fallback: {
            Buffer b(0.15, rate);
            b.note(0, 0.15, 660, 0.4, 25, 0.1);
            return b.s;
        }
    }
    return {};
}

bool is_music(SoundKind kind) {
    return kind == SoundKind::MenuMusic || kind == SoundKind::DrivingMusic;
}

Music::Music(SoundKind kind, int rate) : rate_(rate) {
    EventList list(music_seconds(kind), rate);
    write_music(kind, list);
    events_ = std::move(list.events);
    frames_ = list.size;
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.start < b.start; });
    int64_t reach = 0;
    for (const Event& e : events_) reach_.push_back(reach = std::max(reach, e.start + e.length));
    // The level: the piece's peak brought to kMusicPeak, as Buffer::normalize does.
    std::vector<float> block(4096);
    float m = 0;
    for (int64_t t0 = 0; t0 < frames_; t0 += static_cast<int64_t>(block.size())) {
        int n =
            static_cast<int>(std::min<int64_t>(static_cast<int64_t>(block.size()), frames_ - t0));
        render_raw(block.data(), t0, n);
        for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(block[i]));
    }
    scale_ = m > 0 ? kMusicPeak / m : 1.0f;
}

void Music::render(float* out, int64_t t0, int n) const {
    render_raw(out, t0, n);
    for (int i = 0; i < n; ++i) out[i] *= scale_;
}

void Music::render_raw(float* out, int64_t t0, int n) const {
    std::fill(out, out + n, 0.0f);
    const int64_t t1 = t0 + n;
    // Events before `first` have all ended by t0; those from `last` on start at t1 or later.
    size_t first = static_cast<size_t>(
        std::partition_point(reach_.begin(), reach_.end(), [t0](int64_t r) { return r <= t0; }) -
        reach_.begin());
    for (size_t k = first; k < events_.size() && events_[k].start < t1; ++k) {
        const Event& e = events_[k];
        int64_t i0 = std::max(t0, e.start) - e.start,
                i1 = std::min(t1, e.start + e.length) - e.start;
        if (i0 >= i1) continue;
        float* at = out + (e.start + i0 - t0);
        switch (e.kind) {
            case Event::Note:
                add_note(e, rate_, i0, i1, at);
                break;
            case Event::Bass:
                add_bass(e, rate_, i0, i1, at);
                break;
            case Event::Kick:
                add_kick(e, rate_, i0, i1, at);
                break;
            case Event::Hat:
                add_hat(e, rate_, i0, i1, at);
                break;
        }
    }
}

void engine_hum(float* out, int frames, int rate, float pitch, double& phase) {
    // A low rumble: a fundamental that rises with the pitch and a few uneven harmonics.
    double f = 36.0 * std::clamp(static_cast<double>(pitch), 0.3, 4.0);
    for (int i = 0; i < frames; ++i) {
        phase += f / rate;
        if (phase > 1e6) phase -= 1e6;
        double p = kTau * phase;
        double v = 0.55 * std::sin(p) + 0.3 * std::sin(2 * p + 0.5) + 0.18 * std::sin(3 * p + 1.3) +
                   0.1 * std::sin(5.02 * p);
        v *= 0.8 + 0.2 * std::sin(p * 0.25);  // firing pulses
        out[i] = static_cast<float>(0.45 * v);
    }
}

}  // namespace frontend
