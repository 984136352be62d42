#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/audio/wav_bytes.h"

using namespace aranea;
using audio::AudioBackend;
using audio::AudioClip;
using audio::AudioSource;
using audio::AudioSystem;

namespace {

// A mono 16-bit clip. The check is an EXPECT because gtest's ASSERT macros work only in functions
// that return void.
std::shared_ptr<AudioClip> tone(float seconds, int rate = 22050) {
    auto c = AudioClip::from_bytes(wavtest::sine_wav(seconds, rate, 1), "tone");
    EXPECT_TRUE(c.is_ok()) << c.why();
    return c.value();
}

struct ClipCase {
    const char* label;
    float seconds;
    int rate, channels, bits;
};

}  // namespace

TEST(AudioClip, DecodesWavFormatsWithTheirLength) {
    const ClipCase cases[] = {
        {"mono 16-bit 22 kHz", 0.5f, 22050, 1, 16},
        {"stereo 16-bit 44 kHz", 1.25f, 44100, 2, 16},
        {"mono 8-bit 11 kHz", 2.0f, 11025, 1, 8},
    };
    for (const auto& c : cases) {
        // No mixer is open here, so the clip keeps the file's own rate and channels and can be
        // compared with the case directly.
        auto clip = AudioClip::from_bytes(wavtest::sine_wav(c.seconds, c.rate, c.channels, c.bits), c.label);
        ASSERT_TRUE(clip.is_ok()) << c.label << ": " << clip.why();
        EXPECT_NEAR(clip.value()->length(), c.seconds, 1e-3) << c.label;
        EXPECT_EQ(clip.value()->channels(), c.channels) << c.label;
        EXPECT_EQ(clip.value()->frequency(), c.rate) << c.label;
        // The decoded sine reaches about half of full scale whatever the stored width.
        int peak = 0;
        for (int16_t s : clip.value()->samples()) peak = std::max(peak, std::abs(int(s)));
        // The generator writes at half amplitude, and half of 32767 is about 16384. The tolerance
        // covers crests that fall between samples and the coarse 8-bit steps, each worth 256 in 16
        // bits.
        EXPECT_NEAR(peak, 16384, 700) << c.label;
    }
}

// With a mixer open, a clip is converted to its rate and channels when it is decoded, so a
// first play resamples nothing; without one it keeps the file's own format.
TEST(AudioClip, DecodingConvertsToTheOpenMixersFormat) {
    // The dummy driver lets SDL open a device on machines without sound hardware. It must be set
    // before the mixer opens.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string wav = wavtest::sine_wav(0.5f, 22050, 1);
    {
        audio::AudioOptions o;
        o.backend = AudioBackend::dummy;
        o.frequency = 48000;
        // The mixer lives only in this block. Its end closes the mixer, which the decode after the
        // block relies on.
        AudioSystem mixer(o);
        auto clip = AudioClip::from_bytes(wav, "tone");
        ASSERT_TRUE(clip.is_ok()) << clip.why();
        EXPECT_EQ(clip.value()->frequency(), 48000);
        EXPECT_EQ(clip.value()->channels(), 2);
        // The tolerance is wider than for a plain decode, since resampling may shift the frame
        // count slightly.
        EXPECT_NEAR(clip.value()->length(), 0.5f, 2e-3) << "the same sound, more samples";
    }
    auto plain = AudioClip::from_bytes(wav, "tone");
    ASSERT_TRUE(plain.is_ok());
    EXPECT_EQ(plain.value()->frequency(), 22050) << "the mixer closed: the file's format";
    EXPECT_EQ(plain.value()->channels(), 1);
}

TEST(AudioClip, LoadsOfOneFileShareOneDecodedClip) {
    const std::string old_root = core::Package::root();
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("aranea-clip-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sound");
    ASSERT_TRUE(core::write_file_atomic((dir / "sound/tone.wav").string(), wavtest::sine_wav(0.25f, 22050, 1)));
    core::Package::set_root(dir.string());
    auto a = AudioClip::load("sound/tone.wav");
    auto b = AudioClip::load("sound/tone.wav");
    // The root is restored and the files are removed before any ASSERT on the results, as a failed
    // one returns at once and would skip the cleanup.
    core::Package::set_root(old_root);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(a.is_ok()) << a.why();
    ASSERT_TRUE(b.is_ok());
    // Compares the pointers, not the sound: both loads must hand out the same object.
    EXPECT_EQ(a.value(), b.value()) << "one decode a run";
}

TEST(AudioClip, RejectsGarbageWithAReason) {
    // A WAV header takes 12 bytes for RIFF and 8 for the head of the format chunk, so 30 bytes end
    // inside the 16-byte format body.
    std::string truncated = wavtest::sine_wav(0.5f, 22050, 1).substr(0, 30);
    std::string bad_ogg = "OggS" + std::string(200, '\x17');
    std::string riff_not_wave = "RIFF\x10\0\0\0AVI LIST" + std::string(40, 'x');
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "this is not a sound at all, just words"},
        {"truncated wav", truncated},
        {"ogg magic then noise", bad_ogg},
        {"riff of another kind", riff_not_wave},
    };
    for (const auto& [label, bytes] : cases) {
        auto clip = AudioClip::from_bytes(bytes, label);
        EXPECT_FALSE(clip.is_ok()) << label;
        // The reason names the clip so a log line says which asset is bad.
        EXPECT_NE(clip.why().find(label), std::string::npos) << clip.why();
        // The reason must say more than the label itself, so a bare name does not pass.
        EXPECT_GT(clip.why().size(), std::string(label).size() + 4) << clip.why();
    }
}

TEST(AudioClip, MissingPackageFileFails) {
    std::vector<std::string> lines;
    // The sink writes into a local vector, so the old one has to be back before the test returns.
    // That is done before the checks.
    auto old = core::set_log_sink([&](core::LogLevel, std::string_view w, std::string_view m) {
        lines.push_back(std::string(w) + ": " + std::string(m));
    });
    auto clip = AudioClip::load("sound/does_not_exist.wav");
    core::set_log_sink(old);
    EXPECT_FALSE(clip.is_ok());
    EXPECT_NE(clip.why().find("does_not_exist"), std::string::npos);
    // A failed load must also reach the log, not only the returned reason.
    EXPECT_FALSE(lines.empty());
}

namespace {
// The generated package's sounds: a long theme that streams and a thunder that decodes.
const std::string kAssets = ARANEA_ASSET_BUILD;
constexpr const char* kTheme = "sound/music_match.ogg";
constexpr const char* kThunder = "sound/thunder_0.ogg";

// Switches the package root for one scope. The old root is read before the new one is set, and the
// destructor restores it even when an ASSERT leaves the test early.
struct PackageRoot {
    explicit PackageRoot(const std::string& dir) : old(core::Package::root()) { core::Package::set_root(dir); }
    ~PackageRoot() { core::Package::set_root(old); }
    std::string old;
};
}  // namespace

// A long OGG is not decoded at load: its length comes from the stream's last page and matches
// what a whole decode gives, so timing by clip length is the same either way.
TEST(AudioClip, LongOggStreamsShortOggDecodes) {
    PackageRoot root(kAssets);
    for (const char* path : {kTheme, kThunder}) {
        auto loaded = AudioClip::load(path);
        ASSERT_TRUE(loaded.is_ok()) << path << ": " << loaded.why();
        // from_bytes decodes the whole file, even the long theme, and so gives the reference
        // length for the streamed clip.
        auto whole = AudioClip::from_bytes(*core::read_file(kAssets + "/" + path), path);
        ASSERT_TRUE(whole.is_ok()) << whole.why();
        const bool long_one = std::string(path) == kTheme;
        EXPECT_EQ(loaded.value()->streamed(), long_one) << path;
        // A streamed clip holds no samples, so code that reads samples() must expect it to be
        // empty.
        EXPECT_EQ(loaded.value()->samples().empty(), long_one) << path;
        if (long_one) {
            // Frames must match exactly for the stream, because sources end by clip length. The
            // limit is inclusive: a clip of kStreamSeconds or more streams, a shorter one is
            // decoded.
            EXPECT_EQ(loaded.value()->frames(), whole.value()->frames()) << path;
            EXPECT_GE(loaded.value()->length(), AudioClip::kStreamSeconds);
        } else {
            EXPECT_NEAR(loaded.value()->length(), whole.value()->length(), 1e-3) << path;
            EXPECT_LT(loaded.value()->length(), AudioClip::kStreamSeconds);
        }
    }
}

// A damaged stream is refused when it is opened, with the file named, not when it plays.
TEST(AudioClip, DamagedOggFailsAtLoad) {
    const auto dir = std::filesystem::temp_directory_path() / ("aranea-ogg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sound");
    const std::string theme = *core::read_file(kAssets + "/" + kTheme);
    // Three kinds of damage: real data cut after 200 bytes, the right magic followed by filler,
    // and no bytes at all.
    const std::pair<const char*, std::string> cases[] = {
        {"sound/cut_in_headers.ogg", theme.substr(0, 200)},
        {"sound/noise.ogg", "OggS" + std::string(5000, '\x5a')},
        {"sound/empty.ogg", ""},
    };
    for (const auto& [path, bytes] : cases)
        ASSERT_TRUE(core::write_file_atomic((dir / path).string(), bytes));
    // These failures are expected, so the log is silenced until the cases are done.
    auto old = core::set_log_sink([](core::LogLevel, std::string_view, std::string_view) {});
    {
        PackageRoot root(dir.string());
        for (const auto& [path, bytes] : cases) {
            auto clip = AudioClip::load(path);
            EXPECT_FALSE(clip.is_ok()) << path;
            EXPECT_NE(clip.why().find(path), std::string::npos) << clip.why();
            // Opening the stream directly must refuse the file too, so the refusal does not depend
            // on load().
            EXPECT_FALSE(AudioClip::open_stream((dir / path).string(), path).is_ok()) << path;
        }
    }
    core::set_log_sink(old);
    std::filesystem::remove_all(dir);
}

// A streamed clip keeps the timing contract and sounds on the mixer's one music channel; a
// second stream takes that channel from the first.
TEST(AudioSystem, StreamedClipsShareTheMusicChannel) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    core::World world;
    auto* sys = world.add_system<AudioSystem>(audio::AudioOptions{AudioBackend::dummy, 44100, 4});
    ASSERT_EQ(sys->backend(), AudioBackend::dummy);
    std::shared_ptr<AudioClip> theme, menu;
    {
        // The root is switched only while loading. The streams are played after it has been
        // restored.
        PackageRoot root(kAssets);
        theme = AudioClip::load(kTheme).value();
        menu = AudioClip::load("sound/music_menu.ogg").value();
    }
    ASSERT_TRUE(theme->streamed() && menu->streamed());
    auto* a = world.create("a")->add<AudioSource>();
    auto* b = world.create("b")->add<AudioSource>();
    a->set_clip(theme);
    b->set_clip(menu);
    // Runs one frame of zero length, so the new sources have been through a tick while the clock
    // stays at 0.
    world.tick(0.0f);
    a->play();
    EXPECT_TRUE(a->is_playing());
    EXPECT_TRUE(sys->mixer_playing(*a));
    // 3 s of game time, run as fast as the machine allows.
    for (int i = 0; i < 30; ++i) world.tick(0.1f);
    EXPECT_TRUE(sys->mixer_playing(*a)) << "the stream stopped early";
    b->play();
    EXPECT_TRUE(sys->mixer_playing(*b));
    // The first source loses the channel but not its clock: it still counts as playing after the
    // second one has stopped.
    EXPECT_FALSE(sys->mixer_playing(*a));
    b->stop();
    EXPECT_FALSE(sys->mixer_playing(*b));
    // Timing needs no mixer: the unplayed stream still ends at its length.
    EXPECT_TRUE(a->is_playing());
    // Starts at 3 because that much has already been ticked, and goes just past the clip's length.
    for (float t = 3.0f; t < theme->length() + 0.05f; t += 0.1f) world.tick(0.1f);
    EXPECT_FALSE(a->is_playing());
}

// The timing contract holds with the silent dummy device and with no mixer at all.
class SourceTiming : public ::testing::TestWithParam<AudioBackend> {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio::AudioOptions o;
        o.backend = GetParam();
        // Four channels are few enough for the one-shot test to use them all up.
        o.channels = 4;
        sys = world.add_system<AudioSystem>(o);
        obj = world.create("speaker");
        src = obj->add<AudioSource>();
        world.tick(0.0f);
    }
    // Advances the game by frames of dt seconds (as fast as the machine goes).
    void run(float seconds, float dt = 0.01f) {
        // The margin keeps rounding in the summed t from adding an extra frame.
        for (float t = 0; t < seconds - 1e-6f; t += dt) world.tick(dt);
    }
    core::World world;
    AudioSystem* sys = nullptr;
    core::Object* obj = nullptr;
    AudioSource* src = nullptr;
};

TEST_P(SourceTiming, PlaysForTheClipLengthThenStops) {
    EXPECT_EQ(sys->backend(), GetParam());
    src->set_clip(tone(0.5f));
    EXPECT_FALSE(src->is_playing());
    src->play();
    EXPECT_TRUE(src->is_playing());
    // Without a mixer there is no channel to ask about, so this is checked only for the dummy
    // device. The braces keep the macro's own if and else apart from this one.
    if (GetParam() == AudioBackend::dummy) { EXPECT_TRUE(sys->mixer_playing(*src)); }
    run(0.45f);
    EXPECT_TRUE(src->is_playing());
    EXPECT_NEAR(src->time(), 0.45f, 0.02f);
    // 0.52 s in all, just past the clip's 0.5 s. A source that ends is also rewound to 0.
    run(0.07f);
    EXPECT_FALSE(src->is_playing());
    EXPECT_EQ(src->time(), 0.0f);
}

TEST_P(SourceTiming, PlayRestartsAPlayingClip) {
    src->set_clip(tone(0.5f));
    src->play();
    run(0.4f);
    src->play();
    EXPECT_LT(src->time(), 0.02f);
    run(0.3f);  // 0.7 s after the first play: only the restart keeps it going
    EXPECT_TRUE(src->is_playing());
    // 0.55 s after the restart, so the clip has now ended by the new start as well.
    run(0.25f);
    EXPECT_FALSE(src->is_playing());
}

TEST_P(SourceTiming, LoopKeepsPlayingUntilStopped) {
    src->set_clip(tone(0.2f));
    src->set_loop(true);
    src->play();
    run(1.05f);
    EXPECT_TRUE(src->is_playing());
    // 1.05 s of a 0.2 s clip leaves 0.05 s into the sixth pass.
    EXPECT_NEAR(src->time(), 0.05f, 0.02f);  // wrapped five times
    src->stop();
    EXPECT_FALSE(src->is_playing());
    if (GetParam() == AudioBackend::dummy) { EXPECT_FALSE(sys->mixer_playing(*src)); }
}

TEST_P(SourceTiming, TimeFollowsUnscaledClockWhenTheGameIsFrozen) {
    world.time().set_scale(0.0f);  // a paused game still hears its music end
    src->set_clip(tone(0.3f));
    src->play();
    run(0.35f);
    EXPECT_FALSE(src->is_playing());
}

TEST_P(SourceTiming, ChangingTheClipOrDisablingStops) {
    src->set_clip(tone(1.0f));
    src->play();
    run(0.1f);
    // A different clip object stops the source even though its length is the same.
    src->set_clip(tone(1.0f));
    EXPECT_FALSE(src->is_playing());
    src->play();
    obj->set_active(false);
    EXPECT_FALSE(src->is_playing());
    // Becoming active again does not resume the sound. Only with play on enable, set below, does
    // activation start the clip.
    obj->set_active(true);
    EXPECT_FALSE(src->is_playing());
    src->set_play_on_enable(true);
    obj->set_active(false);
    obj->set_active(true);
    EXPECT_TRUE(src->is_playing());
}

TEST_P(SourceTiming, NoClipPlaysNothing) {
    // With no clip, play() and stop() must do nothing.
    src->play();
    EXPECT_FALSE(src->is_playing());
    src->stop();
    EXPECT_FALSE(src->is_playing());
}

TEST_P(SourceTiming, OneShotsEndByThemselvesEvenWhenChannelsRunOut) {
    world.create("ears")->add<audio::AudioListener>();
    auto clip = tone(0.3f);
    for (int i = 0; i < 6; ++i) sys->play_clip_at(clip, glm::vec3(float(i), 0, 5));  // 4 channels
    EXPECT_EQ(sys->one_shots_playing(), 6);
    src->set_clip(tone(1.0f));
    src->set_loop(true);
    src->play();  // a loop still gets a channel: the oldest one-shot yields
    if (GetParam() == AudioBackend::dummy) { EXPECT_TRUE(sys->mixer_playing(*src)); }
    run(0.2f);
    EXPECT_EQ(sys->one_shots_playing(), 6);
    run(0.15f);
    EXPECT_EQ(sys->one_shots_playing(), 0);
    EXPECT_TRUE(src->is_playing());
    // The steps ran ahead of the mixer: the ended one-shots are silenced, not left reading
    // clips their voices let go of.
    if (GetParam() == AudioBackend::dummy) { EXPECT_EQ(sys->mixer_channels_playing(), 1); }
}

TEST_P(SourceTiming, DestroyedSourceLeavesNoVoice) {
    src->set_clip(tone(1.0f));
    src->set_loop(true);
    src->play();
    // obj and src must not be used after this. The looping voice has to go with its source, or it
    // would hold its channel for good.
    world.destroy(obj);
    run(0.05f);
    // The freed channel serves a new source at once.
    auto* other = world.create("other")->add<AudioSource>();
    other->set_clip(tone(0.5f));
    other->play();
    EXPECT_TRUE(other->is_playing());
    if (GetParam() == AudioBackend::dummy) { EXPECT_TRUE(sys->mixer_playing(*other)); }
}

// Each SourceTiming test runs once per backend, and the names below show which one failed.
INSTANTIATE_TEST_SUITE_P(Backends, SourceTiming,
                         ::testing::Values(AudioBackend::dummy, AudioBackend::none),
                         [](const auto& info) {
                             return std::string(info.param == AudioBackend::dummy ? "DummyDevice" : "NoMixer");
                         });

TEST(AudioSystem, TemplateCopiesSettingsNotPlayback) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    core::World world;
    world.add_system<AudioSystem>(audio::AudioOptions{AudioBackend::none});
    auto* t = world.create_template("gun");
    auto* s = t->add<AudioSource>();
    s->set_clip(tone(0.5f));
    s->set_volume(0.25f);
    s->set_loop(true);
    auto* live = world.create("live")->add<AudioSource>();
    // The live source plays the very clip the template holds, so the copy made next must stay
    // silent while its clip is in use elsewhere.
    live->set_clip(s->clip());
    live->play();
    auto* copy = world.instantiate(*t)->get<AudioSource>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->clip(), s->clip());
    EXPECT_FLOAT_EQ(copy->volume(), 0.25f);
    EXPECT_TRUE(copy->loop());
    EXPECT_FALSE(copy->is_playing());
}

TEST(AudioSystem, SecondMixerStaysSilentButKeepsTime) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Held by pointer so that it can be destroyed halfway through the test.
    auto first = std::make_unique<AudioSystem>(audio::AudioOptions{AudioBackend::dummy});
    ASSERT_EQ(first->backend(), AudioBackend::dummy);
    AudioSystem second(audio::AudioOptions{AudioBackend::dummy});
    // One mixer can be open at a time. A second system does not fail but falls back to none.
    EXPECT_EQ(second.backend(), AudioBackend::none);
    first.reset();
    // Once the first is gone the mixer can be opened again.
    AudioSystem third(audio::AudioOptions{AudioBackend::dummy});
    EXPECT_EQ(third.backend(), AudioBackend::dummy);
}
