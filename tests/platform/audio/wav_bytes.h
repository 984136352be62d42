// Builds WAV files in memory for the audio tests.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

namespace aranea::wavtest {

// WAV numbers are little-endian. Writing byte by byte gives the same file on any host: 22050 is
// 0x5622 and goes out as 22 56 00 00.
inline void put_u32(std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff); }
inline void put_u16(std::string& s, uint16_t v) { s += char(v & 0xff); s += char(v >> 8); }

// A sine tone as a PCM WAV with the given sample width (8 or 16 bits).
inline std::string sine_wav(float seconds, int rate, int channels, int bits = 16, float hz = 440.0f) {
    const uint32_t frames = uint32_t(std::lround(seconds * rate));
    const uint32_t bytes_per_sample = uint32_t(bits / 8);
    const uint32_t data = frames * uint32_t(channels) * bytes_per_sample;
    std::string s = "RIFF";
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, plus the samples.
    put_u32(s, 36 + data);
    s += "WAVEfmt ";
    put_u32(s, 16);
    put_u16(s, 1);
    put_u16(s, uint16_t(channels));
    put_u32(s, uint32_t(rate));
    put_u32(s, uint32_t(rate) * uint32_t(channels) * bytes_per_sample);
    put_u16(s, uint16_t(channels * int(bytes_per_sample)));
    put_u16(s, uint16_t(bits));
    s += "data";
    put_u32(s, data);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = 0.5 * std::sin(2 * M_PI * hz * i / rate);
        for (int c = 0; c < channels; ++c) {
            // 8-bit WAV samples are unsigned around 128, so half amplitude spans 64 to 192. 16-bit
            // ones are signed.
            if (bits == 8) s += char(uint8_t(128 + std::lround(v * 127)));
            else put_u16(s, uint16_t(int16_t(std::lround(v * 32767))));
        }
    }
    return s;
}

}  // namespace aranea::wavtest
