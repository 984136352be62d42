// The two music loops: a dark, slow menu theme and a tense match theme. Each is rendered over
// two cycles and the second is kept, so echoes and tails of the end are already at the start
// and the loop joins without a seam.
#include <cstdio>

#include "output.h"
#include "synth.h"

namespace artgen {

namespace {

constexpr int MR = 44100;

struct Song {
    float bpm;
    int bars;
    float beat() const { return 60.0f / bpm; }
    float length() const { return beat() * 4 * float(bars); }
};

// Adds a voice to every cycle of a three-cycle render.
void place(Buffer& cycles, const Buffer& voice, float at, float loop, float gain) {
    for (int c = 0; c < 3; ++c) mix(cycles, voice, long((at + float(c) * loop) * MR), gain);
}

Buffer kick(float punch) {
    Buffer b = sweep(0.5f, MR, [punch](float t) { return 45.0f + punch * std::exp(-t / 0.03f); });
    envelope(b, MR, [](float t) { return std::min(1.0f, t / 0.001f) * decay(t, 0.16f); });
    return b;
}

Buffer snare(Rng& r) {
    Buffer n = white(0.3f, MR, r);
    filter(n, MR, Pass::band, 2500, 0.7f);
    envelope(n, MR, [](float t) { return decay(t, 0.07f); });
    Buffer tone = sweep(0.2f, MR, [](float t) { return 180.0f + 60.0f * std::exp(-t / 0.02f); });
    envelope(tone, MR, [](float t) { return decay(t, 0.05f); });
    mix(n, tone, 0, 0.6f);
    return n;
}

Buffer hat(Rng& r, float tau) {
    Buffer n = white(0.12f, MR, r);
    filter(n, MR, Pass::high, 7000);
    envelope(n, MR, [tau](float t) { return decay(t, tau); });
    return n;
}

Buffer tom(float hz) {
    Buffer b = sweep(0.8f, MR, [hz](float t) { return hz * (1 + 0.5f * std::exp(-t / 0.05f)); });
    envelope(b, MR, [](float t) { return std::min(1.0f, t / 0.003f) * decay(t, 0.3f); });
    return b;
}

// Detuned saws through a gentle low pass, swelling in and out.
Buffer pad(const std::vector<float>& notes, float len, float cutoff) {
    Buffer b = make(len + 1.5f, MR);
    for (float n : notes)
        for (float det : {-0.1f, 0.0f, 0.1f}) {
            Saw s;
            s.phase = std::fmod(n * 0.37f + det, 1.0f) + (det < 0 ? 1.0f : 0.0f);
            s.phase -= std::floor(s.phase);
            float hz = midi_hz(n + det);
            for (size_t i = 0; i < b.size(); ++i) b[i] += s.next(hz, MR);
        }
    filter(b, MR, Pass::low, [=](float t) { return cutoff * (0.6f + 0.4f * std::sin(float(M_PI) * std::min(1.0f, t / len))); }, 0.9f);
    envelope(b, MR, [=](float t) { return adsr(t, len, 0.8f, 0.5f, 0.8f, 1.4f) / float(notes.size() * 3); });
    return b;
}

Buffer pluck(float note, float len, float bright) {
    Buffer b = make(len, MR);
    Saw s;
    Square q;
    float hz = midi_hz(note);
    for (size_t i = 0; i < b.size(); ++i) b[i] = 0.6f * s.next(hz, MR) + 0.4f * q.next(hz * 0.5f, MR, 0.3f);
    filter(b, MR, Pass::low, [=](float t) { return 200.0f + bright * decay(t, 0.08f); }, 1.5f);
    envelope(b, MR, [=](float t) { return std::min(1.0f, t / 0.004f) * decay(t, len * 0.4f); });
    return b;
}

Buffer bell_note(float note, float len) {
    Buffer b = make(len, MR);
    float hz = midi_hz(note);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / MR;
        float mod = std::sin(kTau * hz * 3.5f * t) * 1.5f * decay(t, 0.3f);
        b[i] = std::sin(kTau * hz * t + mod) * std::min(1.0f, t / 0.005f) * decay(t, len * 0.35f);
    }
    return b;
}

Buffer lead(float note, float len) {
    Buffer b = make(len + 0.3f, MR);
    Square a, c;
    float hz = midi_hz(note);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / MR;
        float vib = 1 + 0.006f * std::sin(kTau * 5.5f * t) * std::min(1.0f, t / 0.3f);
        b[i] = 0.5f * a.next(hz * vib, MR, 0.35f) + 0.5f * c.next(hz * vib * 1.004f, MR, 0.5f);
    }
    filter(b, MR, Pass::low, 2200, 1.0f);
    envelope(b, MR, [=](float t) { return adsr(t, len, 0.02f, 0.15f, 0.7f, 0.25f); });
    return b;
}

Buffer bass(float note, float len, float cutoff) {
    Buffer b = make(len + 0.1f, MR);
    Saw s;
    float hz = midi_hz(note);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / MR;
        b[i] = 0.6f * s.next(hz, MR) + 0.5f * std::sin(kTau * hz * t);
    }
    filter(b, MR, Pass::low, [=](float t) { return 120.0f + cutoff * decay(t, 0.12f); }, 1.3f);
    envelope(b, MR, [=](float t) { return adsr(t, len, 0.005f, 0.1f, 0.75f, 0.06f); });
    return b;
}

// Keeps one cycle from the middle of a three-cycle render. It starts half a sixteenth before
// a bar so the join falls between notes, where nothing starts.
Buffer middle_cycle(const Buffer& cycles, float loop, float beat) {
    const size_t L = size_t(loop * MR), off = L - size_t(beat / 8 * MR);
    return Buffer(cycles.begin() + long(off), cycles.begin() + long(off + L));
}

Buffer menu_theme() {
    const Song s{80, 16};
    const float beat = s.beat(), bar = beat * 4, loop = s.length();
    Rng r(2000);
    Buffer two(size_t(3 * loop * MR), 0.0f);
    // D minor: Dm, Bb, Gm, A, two bars each.
    const std::vector<std::vector<float>> chords = {{50, 53, 57, 62}, {46, 50, 53, 58}, {43, 50, 55, 58}, {45, 49, 52, 57}};
    const float roots[] = {38, 34, 31, 33};
    for (int b = 0; b < s.bars; b += 2) {
        int c = (b / 2) % 4;
        place(two, pad(chords[size_t(c)], bar * 2, 1400), float(b) * bar, loop, 0.5f);
        for (int k = 0; k < 4; ++k)
            place(two, bass(roots[c], beat * 1.6f, 500), float(b) * bar + float(k) * beat * 2, loop, 0.35f);
    }
    // Slow heartbeat drums from bar 3 on, with a tom answer at the end of each bar.
    Buffer k = kick(90), t1 = tom(90), sh = hat(r, 0.02f);
    for (int b = 0; b < s.bars; ++b) {
        float at = float(b) * bar;
        if (b >= 2) {
            place(two, k, at, loop, 0.55f);
            place(two, k, at + beat * 2.5f, loop, 0.35f);
            place(two, t1, at + beat * 3.5f, loop, 0.25f);
        }
        for (int e = 0; e < 8; ++e) place(two, sh, at + float(e) * beat / 2, loop, e % 2 ? 0.05f : 0.09f);
    }
    // A bell melody over bars 5..16.
    const float melody[][3] = {  // bar, beat, note
        {4, 0, 74}, {4, 1.5f, 72}, {4, 2, 69}, {5, 0, 70}, {5, 2, 69}, {5, 3, 65},
        {6, 0, 67}, {6, 1.5f, 65}, {6, 2, 62}, {7, 0, 64}, {7, 2, 61}, {7, 3, 64},
        {8, 0, 74}, {8, 1, 77}, {8, 2, 76}, {9, 0, 74}, {9, 2, 70}, {9, 3, 72},
        {10, 0, 74}, {10, 2, 67}, {11, 0, 69}, {11, 1.5f, 73}, {11, 2.5f, 76},
        {12, 0, 77}, {12, 2, 74}, {13, 0, 70}, {13, 1, 74}, {13, 2, 77}, {14, 0, 79}, {14, 2, 74},
        {15, 0, 73}, {15, 1, 69}, {15, 2, 64}, {15, 3, 61},
    };
    for (auto& m : melody) place(two, bell_note(m[2], 2.5f), m[0] * bar + m[1] * beat, loop, 0.22f);
    // Low drone.
    // A whole number of periods per loop keeps the drone seamless.
    const float drone_hz = std::round(midi_hz(26) * loop) / loop;
    Buffer drone = sweep(loop * 3, MR, [drone_hz](float) { return drone_hz; });
    mix(two, drone, 0, 0.08f);
    reverb(two, MR, 0.9f, 0.5f, 0.45f);
    Buffer out = middle_cycle(two, loop, beat);
    normalise(out, 0.85f);
    return out;
}

Buffer match_theme() {
    const Song s{128, 16};
    const float beat = s.beat(), bar = beat * 4, loop = s.length();
    Rng r(3000);
    Buffer two(size_t(3 * loop * MR), 0.0f);
    // E minor with a dark half step: Em, C, Am, B; one bar each.
    const float roots[] = {40, 36, 33, 35};
    const std::vector<std::vector<float>> chords = {{52, 55, 59}, {48, 52, 55}, {45, 48, 52}, {47, 51, 54}};
    const int bass_pattern[8] = {0, 0, 12, 0, 1, 0, 12, 3};
    Buffer k = kick(130), sn = snare(r), hc = hat(r, 0.015f), ho = hat(r, 0.08f);
    for (int b = 0; b < s.bars; ++b) {
        const int c = b % 4;
        const float at = float(b) * bar;
        for (int e = 0; e < 8; ++e) {
            float note = roots[c] + float(c == 0 ? bass_pattern[e] : (e % 4 == 2 ? 12 : 0));
            place(two, bass(note, beat * 0.42f, 900), at + float(e) * beat / 2, loop, 0.42f);
        }
        for (int q = 0; q < 4; ++q) place(two, k, at + float(q) * beat, loop, 0.75f);
        if (b >= 2) {
            place(two, sn, at + beat, loop, 0.45f);
            place(two, sn, at + 3 * beat, loop, 0.45f);
        }
        for (int h = 0; h < 16; ++h) place(two, h % 4 == 2 ? ho : hc, at + float(h) * beat / 4, loop, h % 2 ? 0.06f : 0.11f);
        // Staccato arpeggio over the chord.
        for (int a = 0; a < 8; ++a) {
            const auto& ch = chords[size_t(c)];
            float note = ch[size_t(a) % ch.size()] + (a >= 4 ? 12.0f : 0.0f);
            place(two, pluck(note, beat * 0.45f, 2500), at + float(a) * beat / 2, loop, 0.16f);
        }
    }
    // Lead motif in the second half.
    const float motif[][3] = {  // bar, beat, note, held one beat
        {8, 0, 76}, {8, 1, 75}, {8, 2, 76}, {8, 3, 79}, {9, 0, 76}, {9, 2, 72},
        {10, 0, 72}, {10, 1, 71}, {10, 2, 69}, {10, 3, 72}, {11, 0, 71}, {11, 2, 75},
        {12, 0, 76}, {12, 1, 79}, {12, 2, 83}, {12, 3, 81}, {13, 0, 79}, {13, 2, 76},
        {14, 0, 77}, {14, 1, 76}, {14, 2, 72}, {14, 3, 69}, {15, 0, 71}, {15, 2, 75},
    };
    for (auto& m : motif) place(two, lead(m[2], beat * 0.9f), m[0] * bar + m[1] * beat, loop, 0.14f);
    reverb(two, MR, 0.6f, 0.5f, 0.25f);
    Buffer out = middle_cycle(two, loop, beat);
    for (float& v : out) v = std::tanh(v * 1.2f);
    normalise(out, 0.85f);
    return out;
}

}  // namespace

void make_music(Output& out) {
    out.sound("music_menu", 0, "sound/music_menu.ogg", menu_theme(), MR, true);
    out.sound("music_match", 0, "sound/music_match.ogg", match_theme(), MR, true);
}

}  // namespace artgen
