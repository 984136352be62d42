// Decoded sounds kept in the data directory: what a later start reads back, and every entry
// it must not trust. Its own process: the data directory is chosen once for all its cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/clip_cache.h"
#include "platform/audio/wav_bytes.h"
#include "platform/core/files.h"
#include "support/own_temp_dir.h"

using namespace aranea;
using audio::AudioClip;
using audio::ClipCache;
namespace fs = std::filesystem;

namespace {

// The data directory of this process, gone when it ends.
class DataDirHere : public testing::Environment {
public:
    static fs::path dir() { return dir_; }
    void SetUp() override {
        dir_ = test::own_temp_dir("aranea-clip-cache");
        core::DataDir::set((dir_ / "data").string());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    static inline fs::path dir_;
};
[[maybe_unused]] testing::Environment* const data_dir_here = testing::AddGlobalTestEnvironment(new DataDirHere);

std::vector<int16_t> ramp(size_t n, int channels) {
    std::vector<int16_t> s(n * size_t(channels));
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(i * 37);
    return s;
}

fs::path only_entry(const fs::path& dir) {
    fs::path entry;
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) entry = e.path(), ++n;
    EXPECT_EQ(n, 1) << "one entry, no temporary beside it";
    return entry;
}

TEST(ClipCache, ReadsBackWhatWasKeptAndNothingElse) {
    const fs::path dir = DataDirHere::dir() / "kept";
    const ClipCache cache(dir.string());
    const std::string rain = "packaged bytes of one sound", other = "packaged bytes of another";
    const auto pcm = ramp(40000, 2);
    EXPECT_FALSE(cache.find(rain, 44100, 2)) << "nothing kept yet";
    cache.store(rain, 44100, 2, pcm, 2, 22050);
    auto kept = cache.find(rain, 44100, 2);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->samples, pcm);
    EXPECT_EQ(kept->channels, 2);
    EXPECT_EQ(kept->frequency, 22050);
    EXPECT_FALSE(cache.find(other, 44100, 2)) << "a changed sound reads none of the old samples";
    EXPECT_FALSE(cache.find(rain, 48000, 2)) << "nor one converted for another mixer";
    EXPECT_FALSE(cache.find(rain, 44100, 1));
    cache.store(rain, 44100, 2, std::vector<int16_t>(7), 2, 22050) /* half a frame is refused */;
    EXPECT_EQ(cache.find(rain, 44100, 2)->samples, pcm);

    const fs::path entry = only_entry(dir);
    const std::string whole = core::read_file(entry.string()).value();
    const struct Damage {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"one sample changed", [&] { std::string s = whole; s[s.size() - 3] ^= 0x40; return s; }()},
        {"longer than its samples", whole + "x"},
        {"a header with another sample count", [&] { std::string s = whole; s[33] ^= 0x01; return s; }()},
        {"only part of a header", whole.substr(0, 20)},
        {"empty", ""},
    };
    for (const Damage& d : damaged) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(core::write_file_atomic(entry.string(), d.bytes));
        EXPECT_FALSE(cache.find(rain, 44100, 2));
        cache.store(rain, 44100, 2, pcm, 2, 22050);  // a start that decodes it writes it anew
        ASSERT_TRUE(cache.find(rain, 44100, 2));
        EXPECT_EQ(cache.find(rain, 44100, 2)->samples, pcm);
    }
    EXPECT_FALSE(ClipCache::worth_keeping(4000)) << "short sounds are decoded each time";
    EXPECT_TRUE(ClipCache::worth_keeping(88200));
    EXPECT_FALSE(ClipCache(std::string()).dir().empty()) << "the chosen data directory holds one by default";
}

// Loading a packaged sound reads the kept samples instead of decoding, and a damaged entry is
// decoded anew and kept again. Each load uses its own package root, so the loads of one run
// (shared in memory) do not hide the data directory.
TEST(ClipCache, ALoadReadsTheKeptSamplesAndDecodesADamagedEntryAnew) {
    const std::string old_root = core::Package::root();
    const std::string wav = wavtest::sine_wav(2.0f, 22050, 1);   // long enough to keep
    int roots = 0;
    auto load = [&] {
        const fs::path root = DataDirHere::dir() / ("package" + std::to_string(roots++));
        fs::create_directories(root / "sound");
        EXPECT_TRUE(core::write_file_atomic((root / "sound/rain.wav").string(), wav));
        core::Package::set_root(root.string());
        auto clip = AudioClip::load("sound/rain.wav");
        core::Package::set_root(old_root);
        EXPECT_TRUE(clip.is_ok()) << clip.why();
        return clip.is_ok() ? clip.value() : nullptr;
    };
    const auto decoded = AudioClip::from_bytes(wav, "rain");
    ASSERT_TRUE(decoded.is_ok()) << decoded.why();
    const std::vector<int16_t>& truth = decoded.value()->samples();

    auto first = load();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->samples(), truth);
    const fs::path dir = core::DataDir::path() + "/clipcache";
    const fs::path entry = only_entry(dir);
    const std::string kept = core::read_file(entry.string()).value();

    // A planted entry for the same bytes is what the next load plays: it read, not decoded.
    const ClipCache cache;
    const auto planted = ramp(truth.size() / 2, 2);
    cache.store(wav, 0, 0, planted, 2, 11025);
    auto second = load();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->samples(), planted);
    EXPECT_EQ(second->channels(), 2);
    EXPECT_EQ(second->frequency(), 11025);

    std::string torn = core::read_file(entry.string()).value();
    torn[torn.size() / 2] ^= 0x10;
    ASSERT_TRUE(core::write_file_atomic(entry.string(), torn));
    auto third = load();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->samples(), truth) << "a damaged entry is decoded anew";
    EXPECT_EQ(core::read_file(only_entry(dir).string()).value(), kept) << "and kept again";
}

}  // namespace
