// A small synthesiser: oscillators, noises, envelopes, filters and a reverb, on float buffers.
#pragma once
#include <algorithm>
#include <cmath>
#include <concepts>
#include <vector>

#include "rng.h"

namespace artgen {

using Buffer = std::vector<float>;
constexpr float kTau = 6.283185307f;

// Holds at least one silent sample, even for a zero or negative length.
inline Buffer make(float seconds, int rate) { return Buffer(size_t(std::max(1.0f, seconds * float(rate))), 0.0f); }

// Adds src into dst starting at sample `at`, scaled.
inline void mix(Buffer& dst, const Buffer& src, long at, float gain = 1.0f) {
    for (size_t i = 0; i < src.size(); ++i) {
        // The index is signed so that at may be negative: with at = -100, src[100] lands on
        // dst[0]. Samples outside dst are dropped and dst never grows.
        long j = at + long(i);
        if (j >= 0 && j < long(dst.size())) dst[size_t(j)] += src[i] * gain;
    }
}

// Scales so the loudest sample reaches peak.
inline void normalise(Buffer& b, float peak) {
    float m = 0;
    for (float v : b) m = std::max(m, std::fabs(v));
    // A silent buffer is left as it is, which avoids a division by zero.
    if (m > 1e-9f) for (float& v : b) v *= peak / m;
}

// Linear ramps that bring the first and last samples to exactly 0. In a buffer shorter than both
// ramps together they overlap and multiply; a zero time skips its ramp.
inline void fade(Buffer& b, int rate, float in_s, float out_s) {
    size_t in = size_t(in_s * float(rate)), out = size_t(out_s * float(rate));
    for (size_t i = 0; i < in && i < b.size(); ++i) b[i] *= float(i) / float(in);
    for (size_t i = 0; i < out && i < b.size(); ++i) b[b.size() - 1 - i] *= float(i) / float(out);
}

inline void drive(Buffer& b, float amount) {
    // Dividing by tanh(amount) keeps an input of 1 at 1 while lifting quieter samples: with amount
    // 2, 0.5 becomes about 0.79. amount must not be zero.
    const float k = std::tanh(amount);
    for (float& v : b) v = std::tanh(v * amount) / k;
}

// Topology-preserving state-variable filter: low, band and high pass at once; stable while swept.
class Svf {
public:
    // Changes only the coefficients and keeps the filter's memory, so it may be called in
    // mid-signal. The cutoff stays below half the rate, where tan would run off to infinity.
    void set(float hz, float q, int rate) {
        hz = std::clamp(hz, 10.0f, 0.45f * float(rate));
        g_ = std::tan(float(M_PI) * hz / float(rate));
        k_ = 1.0f / std::max(0.3f, q);
        a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
    }
    // Advances one sample and leaves the results in lp, bp and hp until the next call. Call set
    // first: with g_ at 0, lp and bp stay silent.
    void run(float x) {
        float v3 = x - ic2_;
        float v1 = a1_ * ic1_ + g_ * a1_ * v3;
        float v2 = ic2_ + g_ * v1;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        lp = v2;
        bp = v1;
        hp = x - k_ * v1 - v2;
    }
    float lp = 0, bp = 0, hp = 0;

private:
    float g_ = 0, k_ = 1, a1_ = 1, ic1_ = 0, ic2_ = 0;
};

// Filters a whole buffer with a cutoff that may move: cutoff(t) in Hz, t in seconds.
enum class Pass { low, band, high };
template <std::invocable<float> F>
inline void filter(Buffer& b, int rate, Pass pass, F cutoff, float q = 0.707f) {
    Svf f;
    for (size_t i = 0; i < b.size(); ++i) {
        // Recomputing every 16 samples saves most of the tan calls. Index 0 qualifies, so the
        // filter is set before its first run.
        if (i % 16 == 0) f.set(cutoff(float(i) / float(rate)), q, rate);
        f.run(b[i]);
        b[i] = pass == Pass::low ? f.lp : pass == Pass::band ? f.bp : f.hp;
    }
}
// The invocable constraint on the template sends plain numbers here; without it an int or double
// cutoff would match the template better.
inline void filter(Buffer& b, int rate, Pass pass, float hz, float q = 0.707f) {
    filter(b, rate, pass, [hz](float) { return hz; }, q);
}

inline Buffer white(float seconds, int rate, Rng& r) {
    Buffer b = make(seconds, rate);
    for (float& v : b) v = r.noise();
    return b;
}

// Noise with more low end: -3 dB per octave.
inline Buffer pink(float seconds, int rate, Rng& r) {
    Buffer b = make(seconds, rate);
    float b0 = 0, b1 = 0, b2 = 0;
    for (float& v : b) {
        float w = r.noise();
        // Three low-pass stages with different corner frequencies, plus some direct noise, add up
        // to the pink slope.
        b0 = 0.99765f * b0 + w * 0.0990460f;
        b1 = 0.96300f * b1 + w * 0.2965164f;
        b2 = 0.57000f * b2 + w * 1.0526913f;
        v = (b0 + b1 + b2 + w * 0.1848f) * 0.25f;
    }
    return b;
}

// Noise with even more low end: -6 dB per octave (leaky integral).
inline Buffer brown(float seconds, int rate, Rng& r) {
    Buffer b = make(seconds, rate);
    float s = 0;
    for (float& v : b) {
        // The leak pulls s back towards zero and bounds it at 20, so the result may well exceed 1;
        // scale it before use.
        s = s * 0.995f + r.noise() * 0.1f;
        v = s;
    }
    return b;
}

// Multiplies by env(t).
template <class F>
inline void envelope(Buffer& b, int rate, F env) {
    for (size_t i = 0; i < b.size(); ++i) b[i] *= env(float(i) / float(rate));
}

// len is when the release starts, which assumes it is at least a + d. With a = 0.01, d = 0.1 and s
// = 0.5, t = 0.06 gives 0.75. r must be above zero.
inline float adsr(float t, float len, float a, float d, float s, float r) {
    if (t < a) return t / a;
    if (t < a + d) return 1 - (1 - s) * (t - a) / d;
    if (t < len) return s;
    return std::max(0.0f, s * (1 - (t - len) / r));
}

inline float decay(float t, float tau) { return std::exp(-t / tau); }

// A sine whose frequency follows hz(t); phase stays continuous.
template <class F>
inline Buffer sweep(float seconds, int rate, F hz) {
    Buffer b = make(seconds, rate);
    float ph = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        b[i] = std::sin(ph);
        ph += kTau * hz(float(i) / float(rate)) / float(rate);
        // Keeping the phase small preserves float precision in long buffers. One subtraction is
        // enough while the frequency stays below the sample rate.
        if (ph > kTau) ph -= kTau;
    }
    return b;
}

// Band-limited saw (polynomial correction at the wrap).
inline float blep(float t, float dt) {
    // Just after the wrap the correction climbs from -1 to 0; just before it, from 0 to 1.
    // Subtracted from the saw, it makes both sides of the jump meet at 0.
    if (t < dt) { t /= dt; return t + t - t * t - 1; }
    if (t > 1 - dt) { t = (t - 1) / dt; return t * t + t + t + 1; }
    return 0;
}

// Keeps its phase between calls, so use one object per voice; the frequency may change at each
// sample.
struct Saw {
    float phase = 0;
    float next(float hz, int rate) {
        float dt = hz / float(rate);
        float v = 2 * phase - 1 - blep(phase, dt);
        phase += dt;
        if (phase >= 1) phase -= 1;
        return v;
    }
};

struct Square {
    float phase = 0;
    float next(float hz, int rate, float width = 0.5f) {
        float dt = hz / float(rate);
        // The rising edge is at phase 0. Shifting by 1 - width moves the falling edge there too:
        // with width 0.25, phase 0.25 maps to 0.
        float v = (phase < width ? 1.0f : -1.0f) + blep(phase, dt) -
                  blep(std::fmod(phase + 1 - width, 1.0f), dt);
        phase += dt;
        if (phase >= 1) phase -= 1;
        return v;
    }
};

// A comb-and-allpass room: wet signal added to the buffer.
inline void reverb(Buffer& b, int rate, float size, float damp, float wet) {
    const int comb_ms[] = {29, 37, 41, 43, 47, 53};
    const int ap_ms[] = {5, 7, 11};
    const float scale = float(rate) / 1000.0f;
    Buffer out(b.size(), 0.0f);
    for (int c = 0; c < 6; ++c) {
        size_t n = size_t(float(comb_ms[c]) * scale * (0.6f + size));
        std::vector<float> line(n, 0.0f);
        size_t pos = 0;
        // size lengthens both the delay and the decay. Up to size 1 the feedback stays at or below
        // 0.98; at 1 or more the echoes would no longer die away.
        float lp = 0, fb = 0.7f + 0.28f * size;
        for (size_t i = 0; i < b.size(); ++i) {
            float y = line[pos];
            // Low-passes the feedback, so each trip round the line loses more treble as damp
            // rises.
            lp = y * (1 - damp) + lp * damp;
            line[pos] = b[i] + lp * fb;
            pos = (pos + 1) % n;
            out[i] += y / 6.0f;
        }
    }
    // The allpass stages run in series on out and smear the comb echoes into a denser tail.
    for (int a = 0; a < 3; ++a) {
        size_t n = size_t(float(ap_ms[a]) * scale);
        std::vector<float> line(n, 0.0f);
        size_t pos = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            float d = line[pos];
            float y = -0.5f * out[i] + d;
            line[pos] = out[i] + 0.5f * d;
            pos = (pos + 1) % n;
            out[i] = y;
        }
    }
    // The buffer isn't lengthened, so a tail is heard only as far as b has room for it.
    for (size_t i = 0; i < b.size(); ++i) b[i] += out[i] * wet;
}

// Twelve notes double the frequency: 69 gives 440 Hz and 81 gives 880. Fractional notes work too.
inline float midi_hz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

}  // namespace artgen
