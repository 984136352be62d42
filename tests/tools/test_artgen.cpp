// The generated art and sound: every listed file exists and decodes, pictures are distinct,
// sounds are real sounds, loops join cleanly, and the generator is deterministic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "platform/audio/audio_clip.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The generator is run as a separate program into a temporary folder, and what it writes is
// checked against its own manifest. The suite does this once and the tests share the folder and
// the parsed manifest, which they only read. Pictures are decoded to colour values and sounds to
// samples, and simple statistics on these, such as spread, average differences and peaks, stand in
// for looking and listening. A second run into another folder is compared byte for byte with the
// first.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folder is emptied first so that files left from an earlier run cannot satisfy a test. The
// paths are quoted in case they hold spaces, and only normal output is dropped, so error messages
// still show. Success means exit status 0.
bool run_generator(const fs::path& out) {
    fs::remove_all(out);
    const std::string cmd = std::string("\"") + ARTGEN_EXE + "\" \"" + out.string() + "\" > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

// An empty rgb marks a picture that could not be loaded.
struct Picture {
    int w = 0, h = 0;
    std::vector<float> rgb;  // composited over mid grey, 0..1
};

Picture load_picture(const fs::path& p) {
    Picture pic;
    int n = 0;
    // Asking for 4 channels gives every picture an alpha value, whatever the file holds; n
    // receives the file's own count and is not used.
    unsigned char* px = stbi_load(p.string().c_str(), &pic.w, &pic.h, &n, 4);
    if (!px) return Picture{};
    pic.rgb.resize(size_t(pic.w) * size_t(pic.h) * 3);
    for (size_t i = 0; i < size_t(pic.w) * size_t(pic.h); ++i) {
        float a = px[i * 4 + 3] / 255.0f;
        // Transparent pixels turn mid grey, so colour hidden under zero alpha does not count.
        // Half-transparent white, for example, becomes 0.75.
        for (int c = 0; c < 3; ++c) pic.rgb[i * 3 + size_t(c)] = px[i * 4 + size_t(c)] / 255.0f * a + 0.5f * (1 - a);
    }
    stbi_image_free(px);
    return pic;
}

// Area-average thumbnail, t x t x 3.
std::vector<float> thumbnail(const Picture& p, int t) {
    std::vector<float> out(size_t(t * t * 3), 0.0f);
    std::vector<int> count(size_t(t * t), 0);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // Whole-number division spreads the pixels over the cells: with width 64 and t 16, x
            // 63 falls in column 15. A picture smaller than t leaves some cells without pixels,
            // which is why the division below uses at least 1.
            size_t cell = size_t((y * t / p.h) * t + x * t / p.w);
            for (int c = 0; c < 3; ++c) out[cell * 3 + size_t(c)] += p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3 + size_t(c)];
            ++count[cell];
        }
    for (size_t i = 0; i < count.size(); ++i)
        for (int c = 0; c < 3; ++c) out[i * 3 + size_t(c)] /= float(std::max(1, count[i]));
    return out;
}

// Both lists must have the same length and not be empty; thumbnails made with the same t fit this.
float mean_abs(const std::vector<float>& a, const std::vector<float>& b) {
    float s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += std::fabs(a[i] - b[i]);
    return s / float(a.size());
}

class Generated : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test runs that happen at the same time out of each other's folder.
        root_ = fs::temp_directory_path() / ("aranea-artgen-" + std::to_string(::getpid()));
        ok_ = run_generator(root_);
        // Exceptions are switched off for parsing, so bad text gives a discarded value that SetUp
        // can report as a failure.
        if (ok_) manifest_ = json::parse(slurp(root_ / "manifest.json"), nullptr, false);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    // A failed ASSERT in SetUp skips the test body, so the tests can rely on a parsed manifest.
    void SetUp() override {
        ASSERT_TRUE(ok_) << "the generator failed";
        ASSERT_FALSE(manifest_.is_discarded()) << "the manifest is not JSON";
    }
    // An unknown group gives an empty list, which the count check then reports as 0. Looking it up
    // directly would add a null entry to the shared manifest.
    static std::vector<std::string> group(const std::string& name) {
        std::vector<std::string> out;
        if (manifest_["groups"].contains(name))
            for (auto& p : manifest_["groups"][name]) out.push_back(p.get<std::string>());
        return out;
    }
    static inline fs::path root_;
    static inline bool ok_ = false;
    static inline json manifest_;
};

TEST_F(Generated, ManifestListsEveryAssetTheGameNeeds) {
    const std::map<std::string, size_t> counts = {
        {"avatars", 64}, {"flags", 204}, {"game_icons", 8}, {"zones", 5}, {"medals", 4}, {"markers", 4},
        {"loading", 3}, {"textures", 8}, {"footsteps", 7}, {"spider_attacks", 13}, {"thunders", 4},
        {"lock", 1}, {"unlock", 1}, {"pause", 1}, {"play", 1}, {"grenade_on", 1}, {"grenade_off", 1},
        {"blood_flash", 1}, {"sight", 1}, {"rain", 1}, {"shot", 1}, {"grenade_blast", 1}, {"warning", 1},
        {"door_open", 1}, {"door_close", 1}, {"padlock_break", 1}, {"pickup_medkit", 1}, {"pickup_map", 1},
        {"pickup_trophy", 1}, {"win", 1}, {"loss", 1}, {"music_menu", 1}, {"music_match", 1},
    };
    // The counts are exact, so adding or removing an asset in one of these groups means changing
    // the table too.
    for (auto& [name, n] : counts) EXPECT_EQ(group(name).size(), n) << name;
    // One set covers images and sounds together, so a path may not appear in both lists either.
    std::set<std::string> seen;
    for (auto* list : {&manifest_["images"], &manifest_["sounds"]})
        for (auto& e : *list) {
            const std::string path = e["path"].get<std::string>();
            EXPECT_TRUE(seen.insert(path).second) << "listed twice: " << path;
            EXPECT_TRUE(fs::is_regular_file(root_ / path)) << path;
            EXPECT_GT(fs::file_size(root_ / path), 100u) << path;
        }
    // Indexed groups are in index order: entry i is picture i.
    for (auto& e : manifest_["images"]) {
        if (e["group"] == "avatars" || e["group"] == "flags") {
            EXPECT_EQ(group(e["group"])[size_t(e["index"].get<int>())], e["path"].get<std::string>());
        }
    }
}

TEST_F(Generated, PicturesDecodeAtTheirListedSizeAndAreNotBlank) {
    for (auto& e : manifest_["images"]) {
        const std::string path = e["path"].get<std::string>();
        Picture p = load_picture(root_ / path);
        // An empty picture has to end the test here, because the averages below divide by its
        // pixel count.
        ASSERT_FALSE(p.rgb.empty()) << path << ": " << stbi_failure_reason();
        EXPECT_EQ(p.w, e["width"].get<int>()) << path;
        EXPECT_EQ(p.h, e["height"].get<int>()) << path;
        double sum = 0, sq = 0;
        const size_t n = p.rgb.size() / 3;
        for (size_t i = 0; i < n; ++i) {
            // The weights add up to 1, so brightness stays between 0 and 1 and the limit of 0.02
            // below is about 5 levels of 255.
            double l = 0.3 * p.rgb[i * 3] + 0.59 * p.rgb[i * 3 + 1] + 0.11 * p.rgb[i * 3 + 2];
            sum += l;
            sq += l * l;
        }
        // The variance is the mean of the squares less the square of the mean. For a flat picture
        // rounding can make it slightly negative, so it is held at 0 before the root.
        double var = sq / double(n) - (sum / double(n)) * (sum / double(n));
        EXPECT_GT(std::sqrt(std::max(0.0, var)), 0.02) << path << " is nearly uniform";
    }
    // Sets shown in one grid share one size.
    for (const char* g : {"avatars", "flags", "game_icons", "zones", "medals", "markers", "loading", "textures"}) {
        std::set<std::pair<int, int>> sizes;
        for (auto& e : manifest_["images"])
            if (e["group"] == g) sizes.insert({e["width"].get<int>(), e["height"].get<int>()});
        // Exactly one size is wanted, so a group with no pictures fails as well.
        EXPECT_EQ(sizes.size(), 1u) << g;
    }
}

TEST_F(Generated, AvatarsAndFlagsArePairwiseDistinctAtThumbnailSize) {
    for (const char* g : {"avatars", "flags"}) {
        std::vector<std::vector<float>> thumbs;
        for (auto& path : group(g)) thumbs.push_back(thumbnail(load_picture(root_ / path), 16));
        float closest = 1;
        size_t ca = 0, cb = 0;
        // Each pair is compared once: 64 avatars make 2016 pairs and 204 flags 20706. Only the
        // closest pair is kept and named in the message.
        for (size_t a = 0; a < thumbs.size(); ++a)
            for (size_t b = a + 1; b < thumbs.size(); ++b) {
                float d = mean_abs(thumbs[a], thumbs[b]);
                if (d < closest) closest = d, ca = a, cb = b;
            }
        // About 8 levels of 255 on average across the thumbnail: plainly different to the eye.
        EXPECT_GT(closest, 0.03f) << g << " " << ca << " and " << cb << " look alike";
    }
}

TEST_F(Generated, TexturesTileWithoutASeam) {
    for (auto& path : group("textures")) {
        Picture p = load_picture(root_ / path);
        // Mean difference between two columns over all rows and the three colours, on the 0..1
        // scale.
        auto column_gap = [&](int x0, int x1) {
            double s = 0;
            for (int y = 0; y < p.h; ++y)
                for (int c = 0; c < 3; ++c)
                    s += std::fabs(p.rgb[(size_t(y) * size_t(p.w) + size_t(x0)) * 3 + size_t(c)] -
                                   p.rgb[(size_t(y) * size_t(p.w) + size_t(x1)) * 3 + size_t(c)]);
            return s / (p.h * 3);
        };
        auto row_gap = [&](int y0, int y1) {
            double s = 0;
            for (int x = 0; x < p.w; ++x)
                for (int c = 0; c < 3; ++c)
                    s += std::fabs(p.rgb[(size_t(y0) * size_t(p.w) + size_t(x)) * 3 + size_t(c)] -
                                   p.rgb[(size_t(y1) * size_t(p.w) + size_t(x)) * 3 + size_t(c)]);
            return s / (p.w * 3);
        };
        double inner = 0;
        // The average step between neighbouring columns shows how rough the texture is by itself,
        // which sets how large a step at the edge may be.
        for (int x = 1; x < p.w; ++x) inner += column_gap(x - 1, x);
        inner /= (p.w - 1);
        double inner_rows = 0;
        for (int y = 1; y < p.h; ++y) inner_rows += row_gap(y - 1, y);
        inner_rows /= (p.h - 1);
        // The last column meets the first when the texture repeats. With an average inner step of
        // 0.02 the edge may differ by up to 0.09; the fixed 0.01 leaves room for textures that are
        // almost flat.
        EXPECT_LT(column_gap(p.w - 1, 0), 4 * inner + 0.01) << path << ": left and right edges do not meet";
        EXPECT_LT(row_gap(p.h - 1, 0), 4 * inner_rows + 0.01) << path << ": top and bottom edges do not meet";
    }
}

struct Pcm {
    std::vector<int16_t> s;
    int rate = 0;
    float seconds = 0;
};

// The checks are EXPECTs because ASSERT cannot be used in a function that returns a value. After a
// failure the result is empty with a length of 0, which would pass a "shorter than" check, but the
// test has already been marked as failed.
Pcm decode(const fs::path& p) {
    auto clip = aranea::audio::AudioClip::from_bytes(slurp(p), p.filename().string());
    EXPECT_TRUE(clip.is_ok()) << clip.why();
    if (!clip) return {};
    EXPECT_EQ(clip.value()->channels(), 1) << p;
    return {clip.value()->samples(), clip.value()->frequency(), clip.value()->length()};
}

TEST_F(Generated, SoundsDecodeAtTheirLengthAndAreRealSounds) {
    for (auto& e : manifest_["sounds"]) {
        const std::string path = e["path"].get<std::string>();
        Pcm pcm = decode(root_ / path);
        ASSERT_FALSE(pcm.s.empty()) << path;
        EXPECT_TRUE(pcm.rate == 22050 || pcm.rate == 44100) << path << " " << pcm.rate;
        EXPECT_NEAR(pcm.seconds, e["seconds"].get<double>(), 1e-3) << path;
        double sq = 0;
        int peak = 0;
        for (int16_t v : pcm.s) {
            sq += double(v) * v;
            // Samples are widened to int before abs, so -32768 becomes 32768 instead of
            // overflowing 16 bits.
            peak = std::max(peak, std::abs(int(v)));
        }
        const double rms = std::sqrt(sq / double(pcm.s.size())) / 32767.0;
        EXPECT_GT(rms, 0.03) << path << " is nearly silent";
        EXPECT_LT(peak, 32767) << path << " reaches full scale";
        // A square wave or a clipped signal spends much of its time at its peak.
        size_t near_peak = 0;
        // Counts the samples within 3 % of the peak. A square wave has nearly all of them there
        // and even a pure sine about 16 %, so the limit of 2 % asks for a richer sound. The
        // peak-to-average limit of 1.8 below works alike, as a sine reaches only about 1.41.
        for (int16_t v : pcm.s) near_peak += std::abs(int(v)) >= peak * 0.97;
        EXPECT_LT(double(near_peak) / double(pcm.s.size()), 0.02) << path << " sits at its peak";
        // Crest factor: a real sound peaks well above its average level.
        EXPECT_GT(peak / 32767.0 / rms, 1.8) << path << " is flat like a square wave";
    }
}

TEST_F(Generated, ClipLengthsFitTheirUse) {
    // An empty group would pass these loops unchecked; the manifest test is what makes sure the
    // groups are filled.
    for (auto& path : group("footsteps")) EXPECT_LT(decode(root_ / path).seconds, 0.5f) << path;
    for (auto& path : group("thunders")) EXPECT_GT(decode(root_ / path).seconds, 4.0f) << path;
    for (const char* g : {"music_menu", "music_match"})
        for (auto& path : group(g)) EXPECT_GT(decode(root_ / path).seconds, 20.0f) << path;
}

TEST_F(Generated, LoopsJoinWithoutAClick) {
    int loops = 0;
    for (auto& e : manifest_["sounds"]) {
        if (!e["loop"].get<bool>()) continue;
        ++loops;
        const std::string path = e["path"].get<std::string>();
        Pcm pcm = decode(root_ / path);
        ASSERT_GT(pcm.s.size(), 1000u);
        std::vector<int> steps;
        // The jumps between neighbouring samples show what is normal inside this sound, and the
        // jump at the join is judged against them.
        for (size_t i = 1; i < pcm.s.size(); ++i) steps.push_back(std::abs(int(pcm.s[i]) - int(pcm.s[i - 1])));
        std::sort(steps.begin(), steps.end());
        // 99 of 100 jumps are no larger than about this value. With 44100 jumps it is entry 43659
        // of the sorted list.
        const int p99 = steps[steps.size() * 99 / 100];
        const int join = std::abs(int(pcm.s.front()) - int(pcm.s.back()));
        EXPECT_LE(join, p99) << path << ": the step from the last sample to the first is a click";
        // A noisy sound has large jumps everywhere, so the first limit alone could be loose; this
        // one caps the join at about a tenth of full scale.
        EXPECT_LT(join, 3277) << path;
    }
    // Without this count, a manifest with no loops marked would pass with nothing checked.
    EXPECT_EQ(loops, 3);  // rain and the two music themes
}

TEST_F(Generated, TwoRunsWriteIdenticalBytes) {
    const fs::path again = root_.string() + "-again";
    ASSERT_TRUE(run_generator(again));
    size_t files = 0;
    for (auto& f : fs::recursive_directory_iterator(root_)) {
        if (!f.is_regular_file()) continue;
        ++files;
        const fs::path rel = fs::relative(f.path(), root_);
        ASSERT_TRUE(fs::exists(again / rel)) << rel;
        // The contents are compared inside EXPECT_TRUE so that a mismatch does not print whole
        // binary files.
        EXPECT_TRUE(slurp(f.path()) == slurp(again / rel)) << rel << " differs between runs";
    }
    // The first loop finds files the second run lacks; comparing the totals finds extra ones it
    // wrote.
    size_t files_again = 0;
    for (auto& f : fs::recursive_directory_iterator(again)) files_again += f.is_regular_file();
    EXPECT_EQ(files, files_again);
    fs::remove_all(again);
}

TEST(Generator, ReportsAnUnwritableOutput) {
    // The /proc file system does not let programs create folders, even as root, so writing there
    // has to fail. The error text is expected and is hidden.
    const std::string cmd = std::string("\"") + ARTGEN_EXE + "\" /proc/no-such-place --only icons 2> /dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
