// The aranea binary as a user or CI runs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "server/rooms/program.h"

namespace fs = std::filesystem;

namespace {

// The code stays -1 when the pipe cannot be opened or the process does not exit normally, so it
// cannot be mistaken for an exit status.
struct Exit {
    int code = -1;
    std::string out;
};

// Runs the binary through the shell and waits for it to end. The arguments are pasted in unquoted,
// so a path with a space would split in two. Error output is merged into out, where the tests look
// for messages.
Exit launch(const std::string& args) {
    const std::string cmd = std::string(ARANEA_BINARY_DIR) + "/aranea " + args + " 2>&1";
    Exit r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The output has to be read to its end first: closing the pipe early could break a child that
    // is still writing.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A scratch directory that lives as long as the object. The name joins the process id and the
// running test's name, so parallel test processes stay apart; it can only be made inside a test,
// as current_test_info() is null elsewhere.
struct Dir {
    fs::path path = fs::temp_directory_path() / ("aranea-prog-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Dir() { fs::create_directories(path); }
    ~Dir() { fs::remove_all(path); }
};

// Reads a log of one JSON value per line. A missing file gives an empty list and no failure, so
// callers check the size before indexing.
std::vector<nlohmann::json> events(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions off, a broken line comes back as a discarded value; it fails the test
        // but the remaining lines are still read.
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << line;
        if (!j.is_discarded()) out.push_back(j);
    }
    return out;
}

TEST(Program, HeadlessMenuRunLogsTheSceneAndExitsCleanly) {
    Dir d;
    const fs::path log = d.path / "events.jsonl";
    Exit r = launch("--headless --scene Menu --quit-after 3 --seed 1 --data-dir " + (d.path / "data").string() +
                " --event-log " + log.string());
    EXPECT_EQ(r.code, 0) << r.out;
    auto ev = events(log);
    ASSERT_FALSE(ev.empty()) << r.out;
    EXPECT_EQ(ev[0]["event"], "scene");
    EXPECT_EQ(ev[0]["name"], "Menu");
    EXPECT_TRUE(fs::exists(d.path / "data")) << "the data directory is made";
}

TEST(Program, BadOptionsAndScenesFailWithAMessage) {
    Exit r = launch("--headless --scene Nowhere --quit-after 1");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("Nowhere"), std::string::npos) << r.out;
    // No --quit-after here: the run is expected to end at option parsing.
    r = launch("--frobnicate");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("usage"), std::string::npos) << r.out;
    r = launch("--headless --config /no/such/file.json --quit-after 1");
    EXPECT_NE(r.code, 0);
    r = launch("--headless --quit-after 1 --set rankng_url=http://127.0.0.1:9");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("rankng_url"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ranking_url"), std::string::npos) << "the known keys are named: " << r.out;
}

TEST(Program, BenchPrintsFrameCosts) {
    Dir d;
    Exit r = launch("--headless --scene Menu --quit-after 2 --bench --data-dir " + d.path.string());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("game s per wall s"), std::string::npos) << r.out;
}

// The game steps in whole frames in a window too: the same seed plays the same match as a
// headless run, event for event and at the same game times.
TEST(Program, OneSeedPlaysTheSameMatchHeadlessAndInAWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (CI runs under Xvfb)";
    Dir d;
    // Each run gets its own data directory and log, so nothing the first run stores can change the
    // second.
    auto play = [&](const std::string& how, const std::string& mode) {
        const fs::path log = d.path / (how + ".jsonl");
        Exit r = launch(mode + " --scene Local --autoplay --seed 4 --quit-after 20 --data-dir " +
                        (d.path / how).string() + " --event-log " + log.string());
        EXPECT_EQ(r.code, 0) << how << ": " << r.out;
        std::vector<nlohmann::json> match;
        // Advert traffic answers on its own threads; its lines are about timing, not the match.
        for (auto& e : events(log))
            if (e.value("event", "") != "ad") match.push_back(e);
        return match;
    };
    auto headless = play("headless", "--headless");
    auto windowed = play("window", "");
    ASSERT_GE(headless.size(), 2u) << "the match got under way";
    EXPECT_EQ(headless[1]["event"], "zone");
    // Must stop the test on a mismatch, because the loop below indexes both lists by the headless
    // length.
    ASSERT_EQ(windowed.size(), headless.size());
    for (size_t i = 0; i < headless.size(); ++i) EXPECT_EQ(windowed[i], headless[i]) << "event " << i;
}

// A bot asked for a zone the records keep shut does not quietly play another one.
TEST(Program, AnAutoplayZoneTheRecordsDoNotOpenStopsTheStart) {
    struct Case {
        const char* scene;
        const char* zone;
        int code;
        const char* says;  // part of the message; "" when it starts
    };
    const Case cases[] = {
        {"Juego", "3", 2, "autoplay_zone 3 is locked"},
        {"Juego", "9", 2, "zones 1 to 5"},
        {"Local", "2", 2, "autoplay_zone 2 is locked"},
        {"Local", "3", 2, "zones 1 and 2"},
        {"Local", "two", 2, "not a zone number"},
        {"Local", "1", 0, ""},
    };
    for (const auto& c : cases) {
        Dir d;
        Exit r = launch(std::string("--headless --autoplay --quit-after 1 --seed 3 --scene ") + c.scene +
                        " --set autoplay_zone=" + c.zone + " --data-dir " + d.path.string());
        EXPECT_EQ(r.code, c.code) << c.scene << " " << c.zone << ": " << r.out;
        if (*c.says) {
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        }
    }
}

// SIGTERM and SIGINT end a headless game the way the menu's exit does: the loop stops, the
// end-of-run report is printed and the process exits with 0.
TEST(Program, StopSignalsEndAHeadlessGameCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        Dir d;
        const fs::path log = d.path / "events.jsonl";
        aranea::test::Program game(std::string(ARANEA_BINARY_DIR) + "/aranea",
                                   {"--headless", "--scene", "Local", "--autoplay", "--print-outcome", "--seed", "5",
                                    "--quit-after", "100000", "--data-dir", (d.path / "data").string(),
                                    "--event-log", log.string()});
        ASSERT_TRUE(game.started());
        bool zone = false;
        for (int i = 0; i < 200 && !zone; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (fs::exists(log))
                for (auto& e : events(log)) zone |= e.value("event", "") == "zone";
        }
        ASSERT_TRUE(zone) << "the match never started";
        game.signal(sig);
        EXPECT_EQ(game.wait_exit(20), 0) << "signal " << sig;
        EXPECT_FALSE(game.wait_line("no match ended", 1).empty()) << "signal " << sig << ": the run's report is missing";
    }
}

// Art and sound only dress the match: the same seed plays it event for event, to the same
// outcome, whether the generated pictures and sounds are installed or not (the packaged
// tables and zones alone).
TEST(Program, OneSeedPlaysTheSameMatchWithOrWithoutArtAndSound) {
    ASSERT_TRUE(fs::exists(fs::path(ARANEA_ASSET_BUILD) / "sound")) << "the generated assets are built";
    ASSERT_FALSE(fs::exists(fs::path(ARANEA_ASSET_SOURCE) / "sound")) << "the source tree has no generated sound";
    for (int seed : {2, 5}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Dir d;
        auto play = [&](const std::string& how, const std::string& assets) {
            const fs::path log = d.path / (how + ".jsonl");
            Exit r = launch("--headless --scene Local --autoplay --print-outcome --quit-after 300 --seed " +
                            std::to_string(seed) + " --assets " + assets + " --set ranking_url=http://127.0.0.1:9" +
                            " --data-dir " + (d.path / how).string() + " --event-log " + log.string());
            EXPECT_EQ(r.code, 0) << how << ": " << r.out;
            EXPECT_NE(r.out.find("match "), std::string::npos) << how << ": " << r.out;
            std::vector<nlohmann::json> match;
            for (auto& e : events(log))
                if (e.value("event", "") != "ad") match.push_back(e);
            return std::make_pair(r.out.substr(r.out.rfind("match ") == std::string::npos ? 0 : r.out.rfind("match ")),
                                  match);
        };
        auto [dressed_outcome, dressed] = play("dressed", ARANEA_ASSET_BUILD);
        auto [bare_outcome, bare] = play("bare", ARANEA_ASSET_SOURCE);
        ASSERT_GE(dressed.size(), 3u) << "the match got under way";
        EXPECT_EQ(bare_outcome, dressed_outcome);
        ASSERT_EQ(bare.size(), dressed.size());
        for (size_t i = 0; i < dressed.size(); ++i) EXPECT_EQ(bare[i], dressed[i]) << "event " << i;
    }
}

}  // namespace

namespace {

// The graphics quality only changes what is drawn: the same seed plays the same match, event
// for event, on Low and on High, headless and in a window (where Low draws smaller and High
// draws shadows).
TEST(Program, OneSeedPlaysTheSameMatchAtEveryGraphicsQuality) {
    Dir d;
    auto play = [&](const std::string& how, int quality, const std::string& mode, double seconds) {
        const fs::path data = d.path / how;
        fs::create_directories(data);
        std::ofstream(data / "preferences.json") << "{\"Calidad\": {\"t\": \"i\", \"v\": " << quality << "}}";
        const fs::path log = d.path / (how + ".jsonl");
        Exit r = launch(mode + " --scene Local --autoplay --seed 4 --quit-after " + std::to_string(seconds) +
                        " --set ranking_url=http://127.0.0.1:9 --data-dir " + data.string() + " --event-log " +
                        log.string());
        EXPECT_EQ(r.code, 0) << how << ": " << r.out;
        std::vector<nlohmann::json> match;
        for (auto& e : events(log))
            if (e.value("event", "") != "ad") match.push_back(e);
        return match;
    };
    auto same = [](const std::vector<nlohmann::json>& a, const std::vector<nlohmann::json>& b, const char* what) {
        ASSERT_GE(a.size(), 2u) << what << ": the match got under way";
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << what << ", event " << i;
    };
    same(play("headless-low", 0, "--headless", 60), play("headless-high", 2, "--headless", 60), "headless");
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the windowed half needs a display (CI runs under Xvfb)";
    same(play("window-low", 0, "", 10), play("window-high", 2, "", 10), "in a window");
}

}  // namespace
