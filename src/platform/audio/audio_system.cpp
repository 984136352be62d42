#include "platform/audio/audio_system.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace aranea::audio {

namespace {
bool g_mixer_taken = false;  // SDL_mixer is one per process
constexpr float kMinDistance = 1.0f;  // world units within which a spatial source is at full volume
}  // namespace

struct AudioSystem::Impl {
    struct Chunk {
        // Weak, so the cache does not keep a clip alive; purge_chunks looks for expired ones.
        std::weak_ptr<AudioClip> clip;
        // Converted samples that chunk points into; empty when the chunk uses the clip's own
        // samples. Moving the struct into the map keeps the vector's buffer where it is, so the
        // pointer stays valid.
        std::vector<Uint8> data;
        Mix_Chunk* chunk = nullptr;
    };
    // One sounding clip: a source's playback or a one-shot.
    struct Voice {
        AudioSource* source = nullptr;           // null for a one-shot
        // To be tested before source is used, since the raw pointer says nothing about whether the
        // object still exists.
        std::weak_ptr<core::Component> alive;     // the source still exists
        std::shared_ptr<AudioClip> clip;
        glm::vec3 position{0.0f};                 // one-shot position
        float volume = 1.0f;
        double started_at = 0;                    // world unscaled clock
        int channel = -1;                         // mixer channel, -1 without one
        bool music = false;                       // holds the mixer's music stream
    };

    AudioBackend backend = AudioBackend::none;
    bool own_audio_subsystem = false;
    int mix_freq = 0, mix_channels = 0;
    Uint16 mix_format = 0;
    int channel_count = 0;
    float master = 1.0f;
    float music_gain = 1.0f, effects_gain = 1.0f;  // the player's two volume settings
    bool paused = false;
    double now = 0;
    glm::vec3 listener_pos{0.0f};
    glm::vec3 listener_right{1, 0, 0};
    bool has_listener = false;
    std::vector<Voice> voices;
    std::unordered_map<uint64_t, Chunk> chunks;
    std::vector<int> channel_owner_gen;  // per channel: generation of the voice that holds it
    uint64_t frame_count = 0;
    Mix_Music* music = nullptr;  // the one streamed clip sounding, owned by the voice with music set

    void stop_music() {
        if (!music) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }

    // A streamed clip plays on the mixer's single music channel, read from its file as it goes;
    // a new stream takes the channel from the one before.
    void start_music(Voice& v, bool loop) {
        // The voice that loses the music channel stays in the list until its time is up. Without
        // clearing its flag, its end would stop the stream started here.
        for (auto& o : voices)
            o.music = false;
        stop_music();
        SDL_RWops* rw = SDL_RWFromFile(v.clip->stream_path().c_str(), "rb");
        if (!rw) {
            core::log_warning("audio", v.clip->name() + ": cannot open the stream: " + SDL_GetError());
            return;
        }
        // The 1 hands rw over to the mixer, which closes it.
        music = Mix_LoadMUS_RW(rw, 1);
        if (!music) {
            core::log_warning("audio", v.clip->name() + ": the mixer cannot stream it: " + Mix_GetError());
            return;
        }
        // Set before playing, so the stream does not begin at the volume of the one before.
        apply_music(v);
        if (Mix_PlayMusic(music, loop ? -1 : 0) != 0) {
            core::log_warning("audio", v.clip->name() + ": cannot play: " + Mix_GetError());
            stop_music();
            return;
        }
        v.music = true;
        // A newly started stream is not paused, so a pause in force has to be applied again.
        if (paused) Mix_PauseMusic();
    }

    void apply_music(const Voice& v) {
        float vol = master * music_gain * (v.source ? v.source->volume() : v.volume);
        // Scales 0..1 to the mixer's 0..128: master 0.5, music 0.5 and source 0.8 multiply to 0.2,
        // which is 25.6 and rounds to 26.
        Mix_VolumeMusic(int(std::lround(std::clamp(vol, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    }

    // Returns the cached chunk of a clip, or builds and caches one on first use. Null means the
    // failure has been logged; nothing is cached then, so the next play tries again.
    Mix_Chunk* chunk_for(const std::shared_ptr<AudioClip>& clip) {
        auto it = chunks.find(clip->id());
        if (it != chunks.end() && !it->second.clip.expired()) return it->second.chunk;
        Chunk c;
        c.clip = clip;
        SDL_AudioCVT cvt;
        int built = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip->channels()), clip->frequency(),
                                      mix_format, Uint8(mix_channels), mix_freq);
        const size_t in_bytes = clip->samples().size() * sizeof(int16_t);
        if (built < 0) {
            core::log_warning("audio", clip->name() + ": cannot convert for the mixer: " + SDL_GetError());
            return nullptr;
        }
        if (built == 0) {
            // Already in the mixer's format (converted when decoded): played from the clip's
            // own samples, so a first play copies nothing. A voice holds its clip while it sounds.
            c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(clip->samples().data())),
                                        Uint32(in_bytes));
        } else {
            c.data.resize(in_bytes * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
            std::memcpy(c.data.data(), clip->samples().data(), in_bytes);
            size_t out_bytes = in_bytes;
            if (built == 1) {
                cvt.buf = c.data.data();
                cvt.len = int(in_bytes);
                if (SDL_ConvertAudio(&cvt) != 0) {
                    core::log_warning("audio", clip->name() + ": conversion failed: " + SDL_GetError());
                    return nullptr;
                }
                out_bytes = size_t(cvt.len_cvt);
            }
            // Cut to size before the chunk is made, because Mix_QuickLoad_RAW keeps the pointer
            // and copies nothing.
            c.data.resize(out_bytes);
            c.chunk = Mix_QuickLoad_RAW(c.data.data(), Uint32(c.data.size()));
        }
        if (!c.chunk) {
            core::log_warning("audio", clip->name() + ": mixer refused the clip: " + Mix_GetError());
            return nullptr;
        }
        if (it != chunks.end()) {
            Mix_FreeChunk(it->second.chunk);
            chunks.erase(it);
        }
        Mix_Chunk* out = c.chunk;
        chunks.emplace(clip->id(), std::move(c));
        return out;
    }

    void free_chunks() {
        // For chunks made by Mix_QuickLoad_RAW this frees only the chunk itself; the samples
        // belong to data or to the clip.
        for (auto& [id, c] : chunks)
            if (c.chunk) Mix_FreeChunk(c.chunk);
        chunks.clear();
    }

    // Drops converted clips nobody holds any more.
    void purge_chunks() {
        for (auto it = chunks.begin(); it != chunks.end();) {
            if (it->second.clip.expired()) {
                if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
                it = chunks.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool mixing() const { return backend != AudioBackend::none; }

    bool voice_over(const Voice& v) const {
        if (v.source) {
            // Comes first: a destroyed source must not be asked anything.
            if (v.alive.expired()) return true;
            return !v.source->is_playing();
        }
        // A 2 s one-shot started at 10 is over from 12 on, whether or not it got a channel.
        return now - v.started_at >= double(v.clip->length());
    }

    // Silences a voice at once, for playback cut short. A voice robbed of its channel or of the
    // music stream holds -1 or false here, so it cannot silence its successor.
    void release(Voice& v) {
        if (v.channel >= 0 && mixing()) Mix_HaltChannel(v.channel);
        v.channel = -1;
        if (v.music) stop_music();
        v.music = false;
    }

    // Gives the lowest channel no voice holds. When all are taken, the oldest voice that does not
    // loop gives up its own; with loops on every channel the result is -1. The voice being started
    // is already in the list, but with channel -1 it is never chosen.
    int free_channel() {
        std::vector<bool> used(size_t(channel_count), false);
        for (auto& v : voices)
            if (v.channel >= 0) used[size_t(v.channel)] = true;
        for (int i = 0; i < channel_count; ++i)
            if (!used[size_t(i)]) return i;
        // All busy: take the channel of the oldest voice that does not loop.
        Voice* oldest = nullptr;
        for (auto& v : voices) {
            bool loops = v.source && v.source->loop();
            if (v.channel >= 0 && !loops && (!oldest || v.started_at < oldest->started_at)) oldest = &v;
        }
        if (!oldest) return -1;
        int ch = oldest->channel;
        // The robbed voice lives on silently until its time is up, and its later release leaves
        // the new sound alone. Playing on the channel replaces what was sounding there.
        oldest->channel = -1;
        return ch;
    }

    // On every early return the voice keeps channel -1 and stays in the list: it is silent but
    // still runs for the clip's length.
    void start(Voice& v, bool loop) {
        if (!mixing()) return;
        if (v.clip->streamed()) {
            start_music(v, loop);
            return;
        }
        Mix_Chunk* chunk = chunk_for(v.clip);
        if (!chunk) return;
        int ch = free_channel();
        if (ch < 0) {
            core::log_warning("audio", v.clip->name() + ": every channel busy with a loop");
            return;
        }
        // A channel keeps its last volume, so the new one is set before the sound starts.
        apply(v, ch);
        if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
            core::log_warning("audio", v.clip->name() + ": cannot play: " + Mix_GetError());
            return;
        }
        v.channel = ch;
        // Playing on a channel clears its pause, so this has to follow the play call.
        if (paused) Mix_Pause(ch);
    }

    // Volume and panning of a voice from its settings and the listener.
    void apply(const Voice& v, int ch) {
        float vol = master;
        float blend = 0.0f, max_d = 40.0f;
        glm::vec3 pos = v.position;
        if (v.source) {
            vol *= v.source->volume() * (v.source->music() ? music_gain : effects_gain);
            blend = v.source->spatial_blend();
            max_d = v.source->max_distance();
            pos = v.source->transform().position();
        } else {
            vol *= v.volume * effects_gain;
            // One-shots are fully spatial, with the fixed range of 40 units set above.
            blend = 1.0f;
        }
        float pan = 0.0f;
        // Without a listener there is neither fading nor panning, and the sound plays at its set
        // volume.
        if (blend > 0 && has_listener) {
            glm::vec3 d = pos - listener_pos;
            float dist = glm::length(d);
            float gain = dist <= kMinDistance ? 1.0f : kMinDistance / dist;
            // Falls off as 1 / distance and also linearly to 0 at max_d. At distance 10 with a
            // range of 40 the gain is 0.1 * 0.75 = 0.075; with a blend of 0.5 the volume is
            // multiplied by 0.5 + 0.0375 = 0.5375.
            gain *= std::clamp(1.0f - dist / max_d, 0.0f, 1.0f);
            vol *= (1.0f - blend) + blend * gain;
            // Close to the listener the direction is undefined and dividing by dist could give
            // NaN, so pan stays 0.
            if (dist > 1e-3f) pan = blend * glm::dot(d / dist, listener_right);
        }
        Mix_Volume(ch, int(std::lround(std::clamp(vol, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
        // Panning only lowers the far side: a pan of 0.4 gives left 153 and right 255, and 0 gives
        // 255 for both.
        Uint8 left = Uint8(std::lround(255 * std::min(1.0f, 1.0f - pan)));
        Uint8 right = Uint8(std::lround(255 * std::min(1.0f, 1.0f + pan)));
        Mix_SetPanning(ch, left, right);
    }
};

AudioSystem::AudioSystem(AudioOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.channel_count = std::max(1, options.channels);
    if (options.backend == AudioBackend::none) return;
    if (g_mixer_taken) {
        core::log_warning("audio", "a second mixer was asked for; this one stays silent");
        return;
    }
    if (options.backend == AudioBackend::dummy) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        core::log_warning("audio", std::string("no sound device, playing silently: ") + SDL_GetError());
        return;
    }
    m.own_audio_subsystem = true;
    if (Mix_OpenAudio(options.frequency, AUDIO_S16SYS, 2, 1024) != 0) {
        core::log_warning("audio", std::string("cannot open the mixer, playing silently: ") + Mix_GetError());
        // The subsystem stays up for the rest of the process: quitting it waits for the sound
        // driver's device watcher to wake, up to a tenth of a second, before the first frame
        // or at the end. A later system finds it up and tries the mixer again.
        m.own_audio_subsystem = false;
        return;
    }
    int freq = 0, ch = 0;
    Uint16 fmt = 0;
    Mix_QuerySpec(&freq, &fmt, &ch);
    m.mix_freq = freq;
    m.mix_format = fmt;
    m.mix_channels = ch;
    Mix_AllocateChannels(m.channel_count);
    g_mixer_taken = true;
    if (fmt == AUDIO_S16SYS) AudioClip::set_mixer_format(freq, ch);
    m.backend = options.backend;
    const char* driver = SDL_GetCurrentAudioDriver();
    core::log_info("audio", std::string("mixer open on driver ") + (driver ? driver : "?") + " at " +
                                std::to_string(freq) + " Hz");
}

AudioSystem::~AudioSystem() {
    Impl& m = *impl_;
    if (m.mixing()) {
        // Sound stops before its samples are freed, and both happen while the mixer is still open.
        // A system that never got the mixer skips this block and leaves the process-wide flag and
        // format alone.
        Mix_HaltChannel(-1);
        m.stop_music();
        m.free_chunks();
        Mix_CloseAudio();
        g_mixer_taken = false;
        AudioClip::set_mixer_format(0, 0);
    }
    if (m.own_audio_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioBackend AudioSystem::backend() const { return impl_->backend; }

// Sounding voices take up a changed volume at the next frame(), which applies every gain again.
void AudioSystem::set_master_volume(float v) { impl_->master = std::clamp(v, 0.0f, 1.0f); }
void AudioSystem::set_music_volume(float v) { impl_->music_gain = std::clamp(v, 0.0f, 1.0f); }
float AudioSystem::music_volume() const { return impl_->music_gain; }
void AudioSystem::set_effects_volume(float v) { impl_->effects_gain = std::clamp(v, 0.0f, 1.0f); }
float AudioSystem::effects_volume() const { return impl_->effects_gain; }

float AudioSystem::master_volume() const { return impl_->master; }

void AudioSystem::play_clip_at(std::shared_ptr<AudioClip> clip, const glm::vec3& position, float volume) {
    if (!clip || clip->frames() == 0) return;
    Impl::Voice v;
    v.clip = std::move(clip);
    v.position = position;
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    v.started_at = impl_->now;
    impl_->voices.push_back(std::move(v));
    // The voice is started where it is stored, because start records the channel or the music flag
    // in it.
    impl_->start(impl_->voices.back(), false);
}

int AudioSystem::one_shots_playing() const {
    int n = 0;
    // Judged by the clock, so one-shots without a channel count as well.
    for (auto& v : impl_->voices)
        if (!v.source && !impl_->voice_over(v)) ++n;
    return n;
}

// Asks the mixer itself, unlike AudioSource::is_playing(), which goes by the clock. A source has
// at most one voice, since source_started removes the old one first.
bool AudioSystem::mixer_playing(const AudioSource& source) const {
    if (!impl_->mixing()) return false;
    for (auto& v : impl_->voices)
        if (v.source == &source && v.music) return Mix_PlayingMusic() != 0;
        else if (v.source == &source && v.channel >= 0) return Mix_Playing(v.channel) != 0;
    return false;
}

int AudioSystem::mixer_channels_playing() const { return impl_->mixing() ? Mix_Playing(-1) : 0; }

void AudioSystem::set_paused(bool paused) {
    // Kept for later starts too: what begins during a pause is paused right after it starts.
    impl_->paused = paused;
    if (!impl_->mixing()) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

void AudioSystem::source_started(AudioSource& source) {
    Impl& m = *impl_;
    // Restarting a playing source reuses nothing: its old voice goes first.
    source_stopped(source);
    if (!source.clip()) return;
    Impl::Voice v;
    v.source = &source;
    v.alive = source.weak_self();
    v.clip = source.clip();
    v.started_at = m.now;
    m.voices.push_back(std::move(v));
    m.start(m.voices.back(), source.loop());
}

void AudioSystem::source_stopped(AudioSource& source) {
    Impl& m = *impl_;
    for (auto it = m.voices.begin(); it != m.voices.end();) {
        if (it->source == &source) {
            m.release(*it);
            it = m.voices.erase(it);
        } else {
            ++it;
        }
    }
}

// Voices started before this frame's frame() call take their start time from now, which would
// otherwise still be that of the frame before.
void AudioSystem::begin_frame(core::World& world) { impl_->now = world.time().real_time(); }

void AudioSystem::frame(core::World& world) {
    Impl& m = *impl_;
    m.now = world.time().real_time();
    m.has_listener = false;
    if (auto* l = world.find_component<AudioListener>()) {
        m.has_listener = true;
        m.listener_pos = l->transform().position();
        m.listener_right = l->transform().right();
    }
    for (auto it = m.voices.begin(); it != m.voices.end();) {
        if (m.voice_over(*it)) {
            // A clip that ran its length frees its channel. The mixer may lag the clock (a game
            // stepped faster than real time) and must not read a clip this voice lets go of.
            m.release(*it);
            it = m.voices.erase(it);
            continue;
        }
        if (it->channel >= 0 && m.mixing()) m.apply(*it, it->channel);
        if (it->music) m.apply_music(*it);
        ++it;
    }
    if (m.mixing() && (++m.frame_count % 120) == 0) m.purge_chunks();
}

void AudioSystem::object_destroyed(core::Object& object) {
    Impl& m = *impl_;
    for (auto it = m.voices.begin(); it != m.voices.end();) {
        // The expired test comes first, so that object() is never called on a source that is gone.
        // Releasing here silences the sound at once instead of at the next frame.
        if (it->source && (it->alive.expired() || &it->source->object() == &object)) {
            m.release(*it);
            it = m.voices.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace aranea::audio
