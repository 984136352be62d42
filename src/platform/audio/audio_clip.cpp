#include "platform/audio/audio_clip.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "platform/audio/clip_cache.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::audio {

namespace {

std::atomic<uint64_t> g_next_clip_id{1};
std::atomic<int> g_mixer_freq{0}, g_mixer_channels{0};

// To the mixer's rate and channels; leaves the samples as they are when no mixer is open or
// the conversion is not possible (the mixer then converts at play, as before).
void to_mixer_format(std::vector<int16_t>& samples, int& channels, int& freq) {
    // Both values are read once, so the checks and the conversion below work with the same numbers
    // even if the format is changed meanwhile.
    const int want_freq = g_mixer_freq, want_ch = g_mixer_channels;
    if (want_freq <= 0 || want_ch <= 0 || (freq == want_freq && channels == want_ch) || samples.empty()) return;
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(channels), freq, AUDIO_S16SYS, Uint8(want_ch), want_freq);
    // SDL gives a negative value for an impossible conversion and 0 when there is nothing to
    // convert; both leave the caller's samples, channels and rate untouched.
    if (built <= 0) return;
    const size_t in_bytes = samples.size() * sizeof(int16_t);
    // SDL_ConvertAudio works in place and may grow the data on the way, so the buffer needs
    // len_mult times the input size.
    std::vector<Uint8> work(in_bytes * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(work.data(), samples.data(), in_bytes);
    cvt.buf = work.data();
    cvt.len = int(in_bytes);
    if (SDL_ConvertAudio(&cvt) != 0) return;
    const size_t frame_bytes = sizeof(int16_t) * size_t(want_ch);
    // Keeps whole frames only. With 2 channels a frame is 4 bytes, so 4098 converted bytes give
    // 1024 frames, or 2048 samples, and the last 2 bytes are dropped.
    samples.resize((size_t(cvt.len_cvt) / frame_bytes) * size_t(want_ch));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(int16_t));
    // The caller's format changes only here, after the samples have been replaced, so every early
    // return leaves the three in agreement.
    channels = want_ch;
    freq = want_freq;
}

bool starts_with(std::string_view bytes, std::string_view magic, size_t at = 0) {
    // The size test comes first because substr throws when its start lies past the end.
    return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

// Only the sample type is converted here; channels and rate stay those of the file, and from_bytes
// adapts them afterwards. buf belongs to SDL and has to be freed on each path once loading has
// succeeded.
core::Status decode_wav(std::string_view bytes, std::vector<int16_t>& out, int& channels, int& freq) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return core::Status::fail(std::string("cannot read bytes: ") + SDL_GetError());
    SDL_AudioSpec wav_format{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // The 1 makes SDL close rw, also when loading fails, so no path here closes it.
    if (!SDL_LoadWAV_RW(rw, 1, &wav_format, &buf, &len))
        return core::Status::fail(std::string("bad WAV data: ") + SDL_GetError());
    // Checked before frame_bytes is used as a divisor further down.
    if (wav_format.channels < 1 || wav_format.freq <= 0) {
        SDL_FreeWAV(buf);
        return core::Status::fail("bad WAV data: no channels or no sample rate");
    }
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, wav_format.format, wav_format.channels, wav_format.freq, AUDIO_S16SYS,
                                  wav_format.channels, wav_format.freq);
    if (built < 0) {
        SDL_FreeWAV(buf);
        return core::Status::fail(std::string("unsupported WAV format: ") + SDL_GetError());
    }
    std::vector<Uint8> work(size_t(len) * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(work.data(), buf, len);
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = int(len);
    if (built == 1 && SDL_ConvertAudio(&cvt) != 0)
        return core::Status::fail(std::string("cannot convert WAV samples: ") + SDL_GetError());
    // len_cvt is filled in by SDL_ConvertAudio. When the file is already 16-bit (built is 0) that
    // call is skipped and the loaded length counts instead.
    const size_t out_bytes = built == 1 ? size_t(cvt.len_cvt) : size_t(len);
    const size_t frame_bytes = sizeof(int16_t) * wav_format.channels;
    out.resize((out_bytes / frame_bytes) * wav_format.channels);
    std::memcpy(out.data(), work.data(), out.size() * sizeof(int16_t));
    channels = wav_format.channels;
    freq = wav_format.freq;
    return core::Status::ok();
}

// The decoder allocates pcm with malloc, so it is released with std::free on both paths; freeing
// null is harmless. Its return value counts frames, not samples: 1000 stereo frames copy 2000
// values.
core::Status decode_ogg(std::string_view bytes, std::vector<int16_t>& out, int& channels, int& freq) {
    short* pcm = nullptr;
    int ch = 0, rate = 0;
    int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                          int(bytes.size()), &ch, &rate, &pcm);
    if (frames <= 0 || !pcm || ch < 1 || rate <= 0) {
        std::free(pcm);
        return core::Status::fail("bad OGG data: the stream does not decode");
    }
    out.assign(pcm, pcm + size_t(frames) * size_t(ch));
    std::free(pcm);
    channels = ch;
    freq = rate;
    return core::Status::ok();
}

// Builds the number byte by byte, so it depends on neither the host's byte order nor alignment: 80
// BB 00 00 gives 0xBB80, which is 48000.
uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Channels and rate from the identification header, which opens the first page.
bool ogg_ident(const std::string& head, int& channels, int& rate) {
    if (head.size() < 27 || head.compare(0, 4, "OggS") != 0) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const size_t segments = p[26];
    // The page header is 27 bytes plus one length byte per segment, and the packet follows. With 1
    // segment the packet starts at 28, the channel count is at 39 and the rate at 40 to 43, so 44
    // bytes are enough.
    const size_t body = 27 + segments;
    if (head.size() < body + 16 || head.compare(body, 7, "\x01vorbis") != 0) return false;
    channels = p[body + 11];
    rate = int(le32(p + body + 12));
    return channels > 0 && rate > 0;
}

// The granule position of the last page in tail: the stream's length in frames, or -1.
int64_t ogg_last_granule(const std::string& tail) {
    // Searches from the end towards the start, and every continue moves on to the match before.
    // The at == 0 case must end the loop, since at - 1 would wrap round and restart the search
    // from the end.
    for (size_t at = tail.rfind("OggS"); at != std::string::npos; at = at == 0 ? std::string::npos : tail.rfind("OggS", at - 1)) {
        if (tail.size() < at + 27) continue;
        const auto* p = reinterpret_cast<const unsigned char*>(tail.data() + at);
        if (p[4] != 0) continue;  // not a page header, just the bytes "OggS" in a packet
        const size_t segments = p[26];
        if (tail.size() < at + 27 + segments) continue;
        size_t body = 0;
        // Each table byte is the length of one segment, so their sum is the size of the page body.
        for (size_t i = 0; i < segments; ++i) body += p[27 + i];
        if (tail.size() < at + 27 + segments + body) continue;  // a page cut short
        uint64_t g = 0;
        // The position is stored lowest byte first at offsets 6 to 13, so the loop starts from the
        // highest.
        for (int i = 7; i >= 0; --i) g = g << 8 | p[6 + i];
        if (g == ~uint64_t(0)) continue;  // a page where no packet ends
        return int64_t(g);
    }
    return -1;
}

// Returns up to n bytes: fewer when the file ends early, and an empty string when the seek fails.
// Callers check the size of what they get.
std::string read_at(SDL_RWops* rw, Sint64 offset, size_t n) {
    std::string out(n, '\0');
    if (SDL_RWseek(rw, offset, RW_SEEK_SET) < 0) return {};
    size_t got = 0;
    // One read may deliver less than was asked for, so it repeats until n bytes are in or a read
    // returns nothing.
    while (got < n) {
        size_t r = SDL_RWread(rw, out.data() + got, 1, n - got);
        if (r == 0) break;
        got += r;
    }
    out.resize(got);
    return out;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

core::Result<std::shared_ptr<AudioClip>> AudioClip::open_stream(std::string path, std::string name) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return core::Status::fail(name + ": cannot open the file: " + SDL_GetError());
    const Sint64 size = SDL_RWsize(rw);
    // A page is at most 65307 bytes, so the last whole page lies in the last 64 KiB and some.
    constexpr Sint64 kTail = 70000;
    const std::string head = read_at(rw, 0, 4096);
    // A 100000-byte file is read from offset 30000; a 5000-byte file is read whole from 0. An
    // unknown size (negative) leaves the tail empty, which ends below as a stream without length.
    const std::string tail = size > 0 ? read_at(rw, std::max<Sint64>(0, size - kTail), size_t(std::min(size, kTail))) : std::string();
    SDL_RWclose(rw);
    int channels = 0, rate = 0;
    if (!ogg_ident(head, channels, rate)) return core::Status::fail(name + ": not an OGG Vorbis stream");
    const int64_t frames = ogg_last_granule(tail);
    if (frames <= 0) return core::Status::fail(name + ": the OGG stream has no length");
    // The constructor is private, which std::make_shared could not reach, hence the plain new.
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->channels_ = channels;
    c->frequency_ = rate;
    c->stream_path_ = std::move(path);
    c->stream_frames_ = frames;
    c->id_ = g_next_clip_id++;
    return c;
}

core::Result<std::shared_ptr<AudioClip>> AudioClip::from_bytes(std::string_view bytes, std::string name) {
    std::vector<int16_t> samples;
    int channels = 0, freq = 0;
    core::Status st = core::Status::ok();
    // A WAV file has its own size in bytes 4 to 7, between the two marks, so they are tested
    // separately.
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WAVE", 8))
        st = decode_wav(bytes, samples, channels, freq);
    else if (starts_with(bytes, "OggS"))
        st = decode_ogg(bytes, samples, channels, freq);
    else
        st = core::Status::fail("not a WAV or OGG file (" + std::to_string(bytes.size()) + " bytes)");
    if (!st) return core::Status::fail(name + ": " + st.why());
    to_mixer_format(samples, channels, freq);
    return from_samples(std::move(samples), channels, freq, std::move(name));
}

void AudioClip::set_mixer_format(int frequency, int channels) {
    g_mixer_freq = frequency;
    g_mixer_channels = channels;
}

core::Result<std::shared_ptr<AudioClip>> AudioClip::load(std::string_view package_relative) {
    static std::mutex m;
    static std::unordered_map<std::string, std::shared_ptr<AudioClip>> decoded;
    // Keyed by the package root (tests switch roots) and the format the clip was made for.
    const std::string key = core::Package::root() + "|" + std::to_string(g_mixer_freq) + "x" +
                            std::to_string(g_mixer_channels) + "|" + std::string(package_relative);
    {
        std::lock_guard lock(m);
        if (auto it = decoded.find(key); it != decoded.end()) return it->second;
    }
    if (ends_with(package_relative, ".ogg")) {
        auto stream = open_stream(core::Package::full_path(package_relative), std::string(package_relative));
        if (stream && stream.value()->length() >= kStreamSeconds) {
            std::lock_guard lock(m);
            decoded.emplace(key, stream.value());
            return stream;
        }
        // A short or unreadable stream decodes whole below, which tells why it fails.
    }
    auto bytes = core::Package::read(package_relative);
    if (!bytes) return core::Status::fail(std::string(package_relative) + ": cannot read the file");
    // A later start reads the samples back: decoding is most of a scene's sound load.
    const ClipCache cache;
    const int mixer_freq = g_mixer_freq, mixer_channels = g_mixer_channels;
    core::Result<std::shared_ptr<AudioClip>> clip = core::Status::fail("not loaded");
    if (auto kept = cache.find(*bytes, mixer_freq, mixer_channels)) {
        clip = from_samples(std::move(kept->samples), kept->channels, kept->frequency, std::string(package_relative));
    } else {
        clip = from_bytes(*bytes, std::string(package_relative));
        if (!clip) {
            core::log_warning("audio clip", clip.why());
            return clip;
        }
        const AudioClip& c = *clip.value();
        if (ClipCache::worth_keeping(c.samples().size()))
            cache.store(*bytes, mixer_freq, mixer_channels, c.samples(), c.channels(), c.frequency());
    }
    std::lock_guard lock(m);
    decoded.emplace(key, clip.value());
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::from_samples(std::vector<int16_t> interleaved, int channels,
                                                   int frequency, std::string name) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->channels_ = channels < 1 ? 1 : channels;
    c->frequency_ = frequency < 1 ? 1 : frequency;
    // Cuts an unfinished last frame: 7 samples in stereo become 6. channels_ is at least 1 by now,
    // so the remainder never divides by zero.
    interleaved.resize(interleaved.size() - interleaved.size() % size_t(c->channels_));
    c->samples_ = std::move(interleaved);
    c->id_ = g_next_clip_id++;
    return c;
}

}  // namespace aranea::audio
