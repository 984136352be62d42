// Sound effects: footsteps, spider attacks, thunder, rain, shot, blast, warning, doors,
// padlock, pickups and the end-of-match stingers.
#include <cstdio>

#include "output.h"
#include "synth.h"

namespace artgen {

namespace {

// Synthesises the sound effects from oscillators and filtered noise at 22050 samples a second. A
// builder usually shapes each layer in its own buffer, mixes it in at a sample offset, then
// applies reverb and fades and normalises last, so the final level holds for the finished sound.
// Random generators are seeded by constants or by the sound's index, so variants differ from each
// other but repeat from run to run. make_effects calls the builders and names the results.
constexpr int R = 22050;

// Layers a pitched heel thump with three to six bursts of grit. The length cycles through four
// values from 0.22 to 0.28 seconds: index 5 has remainder 1 and lasts 0.24.
Buffer footstep(int i) {
    Rng r(300 + uint64_t(i));
    const float len = 0.22f + 0.02f * float(i % 4);
    Buffer out = make(len, R);
    // Heel: a short falling thump.
    float f0 = float(r.range(90, 130));
    // The pitch starts at f0 and sinks towards half of it, most of the way within 0.06 seconds.
    Buffer thump = sweep(0.12f, R, [f0](float t) { return f0 * (0.5f + 0.5f * std::exp(-t / 0.03f)); });
    // The 2 ms ramp lets the thump start from zero instead of with a click.
    envelope(thump, R, [](float t) { return std::min(1.0f, t / 0.002f) * decay(t, 0.028f); });
    mix(out, thump, 0, 0.8f);
    // Sole: grit crunches in a few grains.
    const float centre = float(r.range(1200, 3200));
    int grains = 3 + r.below(4);
    for (int g = 0; g < grains; ++g) {
        // The first grain falls at 0 together with the heel, and the next at 0.032 seconds or
        // later. The spacing is redrawn for each grain and multiplied by g, so grains may overlap
        // or swap order.
        float at = float(g) * float(r.range(0.012, 0.03)) + (g > 0 ? 0.02f : 0.0f);
        float tau = float(r.range(0.008, 0.025));
        Buffer n = white(0.08f, R, r);
        filter(n, R, Pass::band, centre * float(r.range(0.7, 1.3)), 1.4f);
        envelope(n, R, [tau](float t) { return std::min(1.0f, t / 0.001f) * decay(t, tau); });
        mix(out, n, long(at * R), float(r.range(0.5, 1.0)) * (g == 0 ? 1.0f : 0.6f));
    }
    reverb(out, R, 0.1f, 0.5f, 0.12f);
    fade(out, R, 0.0f, 0.03f);
    normalise(out, 0.8f);
    return out;
}

// The remainder of i by 3 picks the voice, so indices 0, 3, 6, 9 and 12 hiss and the others split
// evenly between screech and clicks. All three share the reverb, fade and level at the end.
Buffer spider_attack(int i) {
    Rng r(500 + uint64_t(i));
    const int kind = i % 3;
    Buffer out;
    if (kind == 0) {  // hiss with flutter
        float len = float(r.range(0.7, 1.2));
        out = white(len, R, r);
        float lo = float(r.range(2500, 3500)), hi = float(r.range(4500, 6500));
        // The band climbs from lo to hi and arrives two thirds of the way through, where t / len *
        // 1.5 reaches 1; it then stays there.
        filter(out, R, Pass::band, [=](float t) { return lo + (hi - lo) * std::min(1.0f, t / len * 1.5f); }, 1.2f);
        float flutter = float(r.range(18, 36));
        envelope(out, R, [=](float t) {
            // The flutter factor swings between 0.4 and 1, so the hiss trembles without cutting
            // out.
            return adsr(t, len * 0.7f, 0.06f, 0.1f, 0.7f, len * 0.3f) * (0.7f + 0.3f * std::sin(kTau * flutter * t));
        });
        Buffer rasp = white(len, R, r);
        filter(rasp, R, Pass::band, 900, 3);
        envelope(rasp, R, [=](float t) { return adsr(t, len * 0.6f, 0.05f, 0.2f, 0.4f, len * 0.4f); });
        mix(out, rasp, 0, 0.5f);
    } else if (kind == 1) {  // screech: a wailing frequency-modulated voice
        float len = float(r.range(0.6, 1.0));
        out = make(len, R);
        float base = float(r.range(700, 1100)), peak = base * float(r.range(1.6, 2.4));
        float vib = float(r.range(9, 16)), ratio = float(r.range(1.3, 2.1));
        float ph = 0, mph = 0;
        for (size_t s = 0; s < out.size(); ++s) {
            float t = float(s) / R;
            // Half a sine wave lifts the pitch from base to peak at the middle and back again.
            // With base 800 and peak 1600 it goes 800, 1600, 800, plus a vibrato of 40 Hz either
            // way.
            float shape = std::sin(float(M_PI) * std::min(1.0f, t / len));
            float hz = base + (peak - base) * shape + 40 * std::sin(kTau * vib * t);
            // Both phases are summed sample by sample because hz keeps changing; sin(kTau * hz *
            // t) would make the phase jump. The modulator runs at ratio times the voice and bends
            // its speed.
            mph += kTau * hz * ratio / R;
            ph += kTau * hz / R + 2.2f * std::sin(mph) * kTau * hz / R * 0.3f;
            out[s] = std::sin(ph) * adsr(t, len * 0.75f, 0.03f, 0.1f, 0.8f, len * 0.25f);
        }
        // Distorts the voice alone, before the breath noise is mixed in; the low-pass at the end
        // covers both.
        drive(out, 1.4f);
        Buffer air = white(len, R, r);
        filter(air, R, Pass::high, 3000);
        envelope(air, R, [=](float t) { return adsr(t, len * 0.7f, 0.02f, 0.1f, 0.5f, len * 0.3f); });
        mix(out, air, 0, 0.35f);
        filter(out, R, Pass::low, 7000);
    } else {  // mandible clicks over a low growl
        float len = float(r.range(0.7, 1.1));
        out = make(len, R);
        float t = 0, gap = float(r.range(0.04, 0.07));
        // Stopping 0.03 seconds before the end leaves room for the last 0.02 second click.
        while (t < len - 0.03f) {
            Buffer click = white(0.02f, R, r);
            filter(click, R, Pass::band, float(r.range(2000, 4200)), 4);
            envelope(click, R, [](float x) { return decay(x, 0.003f); });
            mix(out, click, long(t * R), float(r.range(0.6, 1.0)) * 3);
            t += gap;
            // The clicks speed up, each gap being 3 to 15 percent shorter than the last. The floor
            // of 0.018 seconds below keeps the gaps from shrinking towards zero, which could stop
            // t from ever reaching the end.
            gap *= float(r.range(0.85, 0.97));
            gap = std::max(gap, 0.018f);
        }
        Saw saw;
        Buffer growl = make(len, R);
        float g0 = float(r.range(55, 85));
        for (size_t s = 0; s < growl.size(); ++s) {
            float x = float(s) / R;
            // The growl's pitch wavers by 8 percent around g0, seven times a second.
            growl[s] = saw.next(g0 * (1 + 0.08f * std::sin(kTau * 7 * x)), R) * adsr(x, len * 0.8f, 0.1f, 0.2f, 0.7f, len * 0.2f);
        }
        filter(growl, R, Pass::low, 500, 2);
        mix(out, growl, 0, 0.5f);
    }
    reverb(out, R, 0.3f, 0.4f, 0.2f);
    fade(out, R, 0.002f, 0.05f);
    normalise(out, 0.85f);
    return out;
}

// Even indices are close strikes with four bright, loud cracks almost at once; odd ones are
// distant, with two duller cracks from 0.3 seconds on. Each index adds a second of length.
Buffer thunder(int i) {
    Rng r(700 + uint64_t(i));
    const float len = 6.0f + float(i);
    Buffer out = make(len, R);
    const bool close = i % 2 == 0;
    // Cracks.
    int cracks = close ? 4 : 2;
    for (int c = 0; c < cracks; ++c) {
        float at = (close ? 0.02f : 0.3f) + float(c) * float(r.range(0.05, 0.2));
        Buffer n = white(0.6f, R, r);
        filter(n, R, Pass::high, close ? 900.0f : 400.0f);
        float tau = float(r.range(0.05, 0.15));
        envelope(n, R, [tau](float t) { return std::min(1.0f, t / 0.003f) * decay(t, tau); });
        drive(n, 2.0f);
        // Later cracks are weaker: a close strike plays its four at 1, 1/2, 1/3 and 1/4.
        mix(out, n, long(at * R), (close ? 1.0f : 0.4f) / float(c + 1));
    }
    // Rolling rumble: low noise under swelling bumps.
    Buffer rum = brown(len, R, r);
    // The cutoff sinks by 20 Hz a second, so the longest rumble, 9 seconds, ends at 80 Hz. A
    // length of 13 seconds would bring it down to zero.
    filter(rum, R, Pass::low, [](float t) { return 260.0f - 20.0f * t; }, 0.9f);
    std::vector<std::pair<float, float>> bumps;
    for (int b = 0; b < 6; ++b) bumps.push_back({float(r.range(0.1, len * 0.6)), float(r.range(0.4, 1.0))});
    // Adds up six swells that each rise over 0.25 seconds and then die away. Overlapping swells
    // are capped at 1.5, and the slower decay over the whole length makes the thunder recede.
    envelope(rum, R, [&](float t) {
        float e = 0;
        for (auto [at, a] : bumps)
            if (t > at) e += a * std::min(1.0f, (t - at) / 0.25f) * decay(t - at, 1.2f);
        return std::min(1.5f, e) * decay(t, len * 0.45f);
    });
    mix(out, rum, 0, 3.0f);
    reverb(out, R, 0.9f, 0.6f, 0.5f);
    fade(out, R, 0.0f, 1.0f);
    normalise(out, 0.9f);
    return out;
}

// Joins the end onto the beginning with a crossfade so the loop has no seam.
Buffer seamless(const Buffer& src, int rate, float loop_s, float cross_s) {
    // src must hold at least L + F samples, because the fade reads src[L + i]. For the rain L is
    // 176400 and F is 22050, so the last sample read is 198449, the end of nine seconds.
    const size_t L = size_t(loop_s * float(rate)), F = size_t(cross_s * float(rate));
    Buffer out(L);
    for (size_t i = 0; i < L; ++i) {
        if (i < F) {
            // At i = 0 the output is src[L], the natural successor of src[L - 1], which ends the
            // loop, so the wrap carries on smoothly. By i = F the weight has moved over to the
            // start of src.
            float w = float(i) / float(F);
            // Equal power for uncorrelated noise.
            out[i] = src[i] * std::sin(w * float(M_PI) / 2) + src[L + i] * std::cos(w * float(M_PI) / 2);
        } else {
            out[i] = src[i];
        }
    }
    return out;
}

// Builds nine seconds of hiss, drops and low rumble, then folds the ninth second over the first.
// It has no fade, which would leave a dip each time the loop comes round.
Buffer rain() {
    Rng r(900);
    const float loop = 8.0f, cross = 1.0f, len = loop + cross;
    Buffer hiss = pink(len, R, r);
    filter(hiss, R, Pass::high, 500);
    filter(hiss, R, Pass::low, 6000);
    Buffer out = make(len, R);
    mix(out, hiss, 0, 0.9f);
    for (int d = 0; d < 2500; ++d) {
        // Drops last 0.015 seconds, so starting at least 0.02 before the end keeps them whole.
        float at = float(r.range(0, len - 0.02));
        // The pitch falls by 12 percent over the drop, as 1 - 8 * 0.015 is 0.88.
        Buffer drop = sweep(0.015f, R, [hz = float(r.range(2000, 6000))](float t) { return hz * (1 - 8 * t); });
        envelope(drop, R, [](float t) { return decay(t, 0.003f); });
        mix(out, drop, long(at * R), float(r.range(0.02, 0.12)));
    }
    Buffer low = brown(len, R, r);
    filter(low, R, Pass::low, 180);
    mix(out, low, 0, 0.8f);
    Buffer loopbuf = seamless(out, R, loop, cross);
    // Done after the join, since adding the two ends together can change the peak.
    normalise(loopbuf, 0.7f);
    return loopbuf;
}

Buffer shot() {
    Rng r(1100);
    Buffer out = make(0.9f, R);
    Buffer body = white(0.4f, R, r);
    // The cutoff collapses from 9400 Hz towards 400, so a bright crack turns into a dull thud
    // within a fraction of a second.
    filter(body, R, Pass::low, [](float t) { return 9000.0f * std::exp(-t / 0.05f) + 400.0f; });
    envelope(body, R, [](float t) { return std::min(1.0f, t / 0.0008f) * decay(t, 0.045f); });
    mix(out, body, 0, 1.0f);
    Buffer kick = sweep(0.25f, R, [](float t) { return 45.0f + 140.0f * std::exp(-t / 0.025f); });
    envelope(kick, R, [](float t) { return decay(t, 0.07f); });
    mix(out, kick, 0, 0.9f);
    // Two single samples of opposite sign make a very short click. They go in before drive and
    // reverb, so they are distorted and echoed with the rest.
    out[0] += 1.0f;  // the firing-pin snap
    out[1] -= 0.7f;
    drive(out, 3.0f);
    reverb(out, R, 0.6f, 0.45f, 0.35f);
    fade(out, R, 0.0f, 0.15f);
    normalise(out, 0.92f);
    return out;
}

// Built like the shot but slower and lower: the boom sinks from 88 to 28 Hz, and the roar's cutoff
// takes several times longer to close.
Buffer blast() {
    Rng r(1200);
    const float len = 3.5f;
    Buffer out = make(len, R);
    Buffer boom = sweep(1.5f, R, [](float t) { return 28.0f + 60.0f * std::exp(-t / 0.25f); });
    envelope(boom, R, [](float t) { return std::min(1.0f, t / 0.005f) * decay(t, 0.5f); });
    mix(out, boom, 0, 1.0f);
    Buffer roar = white(len, R, r);
    filter(roar, R, Pass::low, [](float t) { return 150.0f + 5000.0f * std::exp(-t / 0.3f); }, 0.8f);
    envelope(roar, R, [](float t) { return std::min(1.0f, t / 0.004f) * decay(t, 0.6f); });
    mix(out, roar, 0, 1.4f);
    for (int d = 0; d < 120; ++d) {  // debris
        float at = float(r.range(0.1, 2.2));
        Buffer c = white(0.03f, R, r);
        filter(c, R, Pass::band, float(r.range(1500, 5000)), 3);
        envelope(c, R, [](float t) { return decay(t, 0.006f); });
        // Later debris is quieter: exp(-at) leaves about 0.14 of the level at 2 seconds.
        mix(out, c, long(at * R), float(r.range(0.1, 0.5)) * std::exp(-at / 1.0f));
    }
    drive(out, 2.0f);
    reverb(out, R, 0.95f, 0.55f, 0.45f);
    fade(out, R, 0.0f, 0.8f);
    normalise(out, 0.92f);
    return out;
}

// Plays three beeps at 880, 660 and 880 Hz, one every 0.4 seconds and each 0.28 long. The last
// ends at 1.08 seconds, leaving 0.22 for the reverb.
Buffer warning() {
    Buffer out = make(1.3f, R);
    Square sq;
    for (int b = 0; b < 3; ++b) {
        float start = float(b) * 0.4f;
        float hz = b % 2 ? 660.0f : 880.0f;
        for (size_t s = size_t(start * R); s < size_t((start + 0.28f) * R) && s < out.size(); ++s) {
            float t = float(s) / R - start;
            // The two ramps are multiplied, so each beep rises over 10 ms and falls to zero over
            // its last 30 ms without clicks.
            float env = std::min(1.0f, t / 0.01f) * std::min(1.0f, (0.28f - t) / 0.03f);
            out[s] += sq.next(hz, R) * env * 0.5f + std::sin(kTau * hz * 2 * t) * env * 0.2f;
        }
    }
    filter(out, R, Pass::low, 3500);
    reverb(out, R, 0.3f, 0.4f, 0.15f);
    normalise(out, 0.8f);
    return out;
}

// Stick-slip creak: a train of pulses at a wandering rate through wood resonances.
Buffer creak(float len, Rng& r, float rate0, float rate1, float swell) {
    Buffer pulses = make(len, R);
    float t = 0;
    while (t < len) {
        float k = t / len;
        // The rate glides from rate0 to rate1 with a slow swing of 25 and a jitter of up to 8
        // pulses a second, so the creak sounds uneven.
        float rate = rate0 + (rate1 - rate0) * k + 25 * std::sin(kTau * 1.3f * t) + float(r.range(-8, 8));
        size_t s = size_t(t * R);
        // t is below len here, but rounding could still put the index at the buffer's end.
        if (s < pulses.size()) pulses[s] += float(r.range(0.6, 1.0));
        // The floor of 15 keeps the step positive and at most 1/15 second, so the loop moves on
        // even when the rate dips very low.
        t += 1.0f / std::max(15.0f, rate);
    }
    Buffer out = make(len, R);
    const float modes[] = {380, 920, 1650, 2600};
    const float gains[] = {1.0f, 0.8f, 0.5f, 0.25f};
    for (int m = 0; m < 4; ++m) {
        // Each resonance filters its own copy of the pulses, so the four sound side by side;
        // filtering one buffer in turn would leave almost nothing.
        Buffer b = pulses;
        filter(b, R, Pass::band, modes[m] * float(r.range(0.95, 1.05)), 12);
        mix(out, b, 0, gains[m]);
    }
    envelope(out, R, [=](float x) { return adsr(x, len * swell, 0.12f, 0.2f, 0.8f, len * (1 - swell)); });
    return out;
}

// An opening door creaks for 1.2 seconds with quickening pulses and ends in a faint knock. A
// closing one has a shorter creak that slows from 90 to 50 pulses a second, then a loud thud at
// 0.82, just after the creak stops.
Buffer door(bool open) {
    Rng r(open ? 1300 : 1310);
    const float len = open ? 1.5f : 1.3f;
    Buffer out = make(len, R);
    Buffer c = creak(open ? 1.2f : 0.8f, r, open ? 40.0f : 90.0f, open ? 120.0f : 50.0f, 0.7f);
    mix(out, c, 0, 1.0f);
    float hit_at = open ? 1.2f : 0.82f;
    Buffer thud = sweep(0.4f, R, [](float t) { return 60.0f + 50.0f * std::exp(-t / 0.03f); });
    envelope(thud, R, [](float t) { return decay(t, 0.12f); });
    Buffer knock = white(0.3f, R, r);
    filter(knock, R, Pass::low, 900);
    envelope(knock, R, [](float t) { return std::min(1.0f, t / 0.002f) * decay(t, 0.04f); });
    mix(out, thud, long(hit_at * R), open ? 0.25f : 1.0f);
    mix(out, knock, long(hit_at * R), open ? 0.2f : 0.8f);
    reverb(out, R, 0.5f, 0.5f, 0.25f);
    fade(out, R, 0.005f, 0.1f);
    normalise(out, 0.85f);
    return out;
}

// Sums five partials at uneven multiples of f0, which ring like struck metal rather than a musical
// note. Higher ones are quieter and shorter: the fifth has a third of the first's amplitude and
// decays 3.8 times as fast. Small random detuning makes repeated hits differ.
Buffer metal_hit(float len, Rng& r, float f0, float tau) {
    Buffer out = make(len, R);
    const float ratios[] = {1.0f, 2.76f, 5.40f, 8.93f, 13.34f};
    for (int m = 0; m < 5; ++m) {
        float hz = f0 * ratios[m] * float(r.range(0.98, 1.02));
        float t_m = tau / (1 + float(m) * 0.7f);
        float a = 1.0f / (1 + float(m) * 0.5f);
        for (size_t s = 0; s < out.size(); ++s) {
            float t = float(s) / R;
            out[s] += std::sin(kTau * hz * t) * a * decay(t, t_m);
        }
    }
    Buffer tick = white(0.02f, R, r);
    filter(tick, R, Pass::high, 2000);
    envelope(tick, R, [](float t) { return decay(t, 0.003f); });
    mix(out, tick, 0, 1.0f);
    return out;
}

Buffer padlock_break() {
    Rng r(1400);
    Buffer out = make(1.2f, R);
    mix(out, metal_hit(1.0f, r, 1150, 0.35f), 0, 1.0f);
    mix(out, metal_hit(0.7f, r, 1700, 0.2f), long(0.11f * R), 0.6f);
    // Eight light hits follow about 0.07 seconds apart, fading from 0.35 to about 0.06 in gain.
    for (int k = 0; k < 8; ++k)  // the chain rattles down
        mix(out, metal_hit(0.2f, r, float(r.range(2200, 3600)), 0.05f), long((0.2f + float(k) * 0.07f + float(r.range(0, 0.03))) * R),
            0.35f * std::exp(-float(k) * 0.25f));
    reverb(out, R, 0.5f, 0.4f, 0.25f);
    fade(out, R, 0.0f, 0.2f);
    normalise(out, 0.85f);
    return out;
}

// A bell tone: a few decaying partials.
Buffer bell(float hz, float len, float tau) {
    Buffer b = make(len, R);
    for (size_t s = 0; s < b.size(); ++s) {
        float t = float(s) / R;
        // The upper partials sit slightly off exact multiples, which adds a gentle shimmer. Their
        // own decay multiplies the shared one, so the tone starts bright and ends nearly pure.
        b[s] = (std::sin(kTau * hz * t) + 0.45f * std::sin(kTau * hz * 2.01f * t) * decay(t, tau * 0.5f) +
                0.2f * std::sin(kTau * hz * 3.02f * t) * decay(t, tau * 0.3f)) *
               std::min(1.0f, t / 0.003f) * decay(t, tau);
    }
    return b;
}

// Kinds 0 and 1 have their own sounds, and any other value gives the trophy. The notes are MIDI
// numbers: 72, 76, 79, 84 is a C major chord climbing one octave.
Buffer pickup(int kind) {
    Rng r(1500 + uint64_t(kind));
    Buffer out;
    if (kind == 0) {  // medkit: a rising arpeggio
        out = make(0.9f, R);
        const float notes[] = {72, 76, 79, 84};
        for (int n = 0; n < 4; ++n) mix(out, bell(midi_hz(notes[n]), 0.6f, 0.18f), long(float(n) * 0.07f * R), 0.6f);
    } else if (kind == 1) {  // map: paper rustle and two soft notes
        out = make(1.0f, R);
        Buffer rustle = white(0.45f, R, r);
        filter(rustle, R, Pass::band, 3500, 0.8f);
        std::vector<float> gates;
        for (int g = 0; g < 40; ++g) gates.push_back(float(r.range(0.2, 1.0)));
        // Steps through the random levels 88 times a second, so the noise crackles like paper. The
        // 0.45 second rustle reaches index 39 of 40, so no level repeats; the modulo keeps a
        // longer one in range.
        envelope(rustle, R, [&](float t) { return gates[size_t(t * 88) % gates.size()] * adsr(t, 0.3f, 0.02f, 0.1f, 0.7f, 0.15f); });
        mix(out, rustle, 0, 0.7f);
        mix(out, bell(midi_hz(79), 0.6f, 0.2f), long(0.2f * R), 0.5f);
        mix(out, bell(midi_hz(86), 0.6f, 0.25f), long(0.32f * R), 0.5f);
    } else {  // trophy: a bright chord spread upwards with shimmer
        out = make(1.8f, R);
        const float notes[] = {72, 76, 79, 84, 88, 91};
        // The sixth note starts at 0.3 seconds and lasts 1.4, so it ends at 1.7, inside the 1.8
        // second buffer.
        for (int n = 0; n < 6; ++n) mix(out, bell(midi_hz(notes[n]), 1.4f, 0.5f), long(float(n) * 0.06f * R), 0.45f);
        Buffer sh = white(1.5f, R, r);
        filter(sh, R, Pass::high, 7000);
        envelope(sh, R, [](float t) { return std::min(1.0f, t / 0.2f) * decay(t, 0.4f); });
        mix(out, sh, 0, 0.15f);
    }
    reverb(out, R, 0.5f, 0.3f, 0.3f);
    fade(out, R, 0.0f, 0.1f);
    normalise(out, 0.8f);
    return out;
}

// Brass-like chord: saws through an opening filter.
void brass(Buffer& out, float at, float len, const std::vector<float>& notes, float bright, float gain) {
    // The extra 0.6 seconds leave room for the release after len.
    Buffer b = make(len + 0.6f, R);
    for (float n : notes)
        for (float det : {-0.08f, 0.08f}) {
            // Each note gets two saws, 0.08 of a semitone below and above it; their slow beating
            // thickens the sound.
            Saw s;
            float hz = midi_hz(n + det);
            for (size_t i = 0; i < b.size(); ++i) b[i] += s.next(hz, R) * 0.15f;
        }
    // The filter opens within 0.08 seconds and then closes again, which gives the brassy attack. A
    // larger bright opens it further above the 300 Hz base.
    filter(b, R, Pass::low, [=](float t) { return 300.0f + bright * std::min(1.0f, t / 0.08f) * decay(t, len); }, 1.2f);
    envelope(b, R, [=](float t) { return adsr(t, len, 0.03f, 0.2f, 0.7f, 0.5f); });
    mix(out, b, long(at * R), gain);
}

// A win climbs through C, F and G major to a long high C chord, each brighter than the last. A
// loss sinks from A minor through F minor to a diminished chord on E, each duller than the one
// before.
Buffer stinger(bool won) {
    Rng r(won ? 1600 : 1610);
    const float len = 4.0f;
    Buffer out = make(len, R);
    if (won) {
        brass(out, 0.0f, 0.25f, {60, 64, 67}, 3000, 1.0f);
        brass(out, 0.3f, 0.25f, {65, 69, 72}, 3500, 1.0f);
        brass(out, 0.6f, 0.25f, {67, 71, 74}, 4000, 1.0f);
        brass(out, 0.9f, 1.8f, {72, 76, 79, 84}, 5000, 1.2f);
        Buffer cym = white(2.5f, R, r);
        filter(cym, R, Pass::high, 5000);
        envelope(cym, R, [](float t) { return decay(t, 0.8f); });
        mix(out, cym, long(0.9f * R), 0.25f);
        Buffer kick = sweep(0.4f, R, [](float t) { return 50.0f + 90.0f * std::exp(-t / 0.03f); });
        envelope(kick, R, [](float t) { return decay(t, 0.15f); });
        // One kick buffer is mixed in at the start of each of the four chords, so these times must
        // follow the brass calls above.
        for (float at : {0.0f, 0.3f, 0.6f, 0.9f}) mix(out, kick, long(at * R), 0.6f);
    } else {
        brass(out, 0.0f, 0.6f, {57, 60, 64}, 1500, 1.0f);
        brass(out, 0.7f, 0.6f, {53, 56, 60}, 1200, 1.0f);
        brass(out, 1.4f, 2.0f, {52, 55, 58}, 900, 1.1f);
        // The drone slides flat by 3 percent a second, 12 percent over the whole sting.
        Buffer drone = sweep(len, R, [](float t) { return midi_hz(40) * (1 - 0.03f * t); });
        envelope(drone, R, [=](float t) { return adsr(t, len - 1, 0.3f, 0.5f, 0.6f, 1.0f); });
        mix(out, drone, 0, 0.4f);
        Buffer hit = brown(2.0f, R, r);
        filter(hit, R, Pass::low, 200);
        envelope(hit, R, [](float t) { return decay(t, 0.4f); });
        mix(out, hit, 0, 1.5f);
    }
    reverb(out, R, 0.8f, 0.4f, 0.35f);
    fade(out, R, 0.0f, 0.6f);
    normalise(out, 0.85f);
    return out;
}

}  // namespace


// The loop limits set how many variants exist, and the index passed on matches the one in the file
// name. The last argument is true for the rain alone, the one sound joined end to start by
// seamless.
void make_effects(Output& out) {
    char name[80];
    for (int i = 0; i < 7; ++i) {
        std::snprintf(name, sizeof name, "sound/footstep_%d.wav", i);
        out.sound("footsteps", i, name, footstep(i), R, false);
    }
    for (int i = 0; i < 13; ++i) {
        std::snprintf(name, sizeof name, "sound/spider_attack_%02d.wav", i);
        out.sound("spider_attacks", i, name, spider_attack(i), R, false);
    }
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "sound/thunder_%d.ogg", i);
        out.sound("thunders", i, name, thunder(i), R, false);
    }
    out.sound("rain", 0, "sound/rain_loop.ogg", rain(), R, true);
    out.sound("shot", 0, "sound/shot.wav", shot(), R, false);
    out.sound("grenade_blast", 0, "sound/grenade_blast.wav", blast(), R, false);
    out.sound("warning", 0, "sound/warning.wav", warning(), R, false);
    out.sound("door_open", 0, "sound/door_open.wav", door(true), R, false);
    out.sound("door_close", 0, "sound/door_close.wav", door(false), R, false);
    out.sound("padlock_break", 0, "sound/padlock_break.wav", padlock_break(), R, false);
    out.sound("pickup_medkit", 0, "sound/pickup_medkit.wav", pickup(0), R, false);
    out.sound("pickup_map", 0, "sound/pickup_map.wav", pickup(1), R, false);
    out.sound("pickup_trophy", 0, "sound/pickup_trophy.wav", pickup(2), R, false);
    out.sound("win", 0, "sound/win.wav", stinger(true), R, false);
    out.sound("loss", 0, "sound/loss.wav", stinger(false), R, false);
}

}  // namespace artgen
