#include "frontend/SoundSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace frontend {
namespace {
constexpr double kTau = 6.283185307179586;

double midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Buffer {
    std::vector<float> s;
    int rate;
    Buffer(double seconds, int r) : s(static_cast<size_t>(seconds * r)), rate(r) {}
    // A plucked or bell-like note: sine partials with an exponential decay.
    void note(double start, double dur, double freq, double amp, double decay, double bright = 0.3) {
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
            double env = std::min(1.0, t * 150.0) * std::min(1.0, (dur - t) * 40.0) * std::exp(-t * 2.0);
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
            seed = seed * 1664525u + 1013904223u;
            float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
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

std::vector<float> menu_music(int rate) {
    // 100 beats a minute, eight bars: C, A minor, F, G, two bars each; arpeggio, bass and pad.
    const double beat = 0.6;
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    Buffer b(32 * beat, rate);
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
    b.normalize(0.55f);
    return b.s;
}

std::vector<float> driving_music(int rate) {
    // 128 beats a minute, eight bars: A minor, F, C, G; driving bass, kick and hats, a lead.
    const double beat = 60.0 / 128;
    const int roots[4] = {45, 41, 48, 43};
    const int lead[16] = {69, 72, 76, 72, 65, 69, 72, 69, 67, 72, 76, 79, 67, 71, 74, 71};
    Buffer b(32 * beat, rate);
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
    b.normalize(0.55f);
    return b.s;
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
    if (has("driv") || has("playarea") || has("play_area") || has("game_music")) return SoundKind::DrivingMusic;
    if (has("menu") || has("background") || has("music")) return SoundKind::MenuMusic;
    return SoundKind::Fallback;
}

std::vector<float> synthesize(SoundKind kind, int rate) {
    switch (kind) {
        case SoundKind::MenuMusic:
            return menu_music(rate);
        case SoundKind::DrivingMusic:
            return driving_music(rate);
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
            for (int i = 0; i < 4; ++i) b.note(i * 0.07, 0.8 - i * 0.07, midi(notes[i]), 0.3, 7, 0.3);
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
