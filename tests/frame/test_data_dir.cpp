// The game binary with a data directory in every bad state a device leaves behind: it always
// starts, keeps what it can, and sets aside what it cannot read.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>

#include "frame/records/data_dir_check.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"

namespace fs = std::filesystem;

namespace {

// The code stays -1 unless the program ran and exited by itself, so a failed start cannot pass for
// success.
struct MenuRun {
    int code = -1;
    std::string out;
};

// A short headless menu visit with this data directory.
MenuRun run_menu(const fs::path& data_dir) {
    // Error output is merged into the normal output so that warnings can be searched in out, and
    // the quotes keep a path with spaces in one piece.
    const std::string cmd = std::string(ARANEA_BINARY_DIR) + "/aranea --headless --scene Menu --quit-after 2 --seed 3 " +
                            "--data-dir '" + data_dir.string() + "' 2>&1";
    MenuRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The pipe is read to its end before closing. The result is a wait status, not an exit code: a
    // process ended by a signal has no exit code and is reported as -1.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class DataDirStart : public ::testing::Test {
public:
    void SetUp() override {
        // The process id and test name keep runs that happen at the same time out of each other's
        // directory.
        root = fs::temp_directory_path() / ("aranea-datadir-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "data");
    }
    void TearDown() override { fs::remove_all(root); }
    // The stream is a temporary, so it is closed and its bytes are written out before the next
    // statement.
    void put(const std::string& name, const std::string& bytes) { std::ofstream(root / "data" / name, std::ios::binary) << bytes; }
    // A missing file gives a marker text, so it cannot be confused with an empty one.
    std::string get(const std::string& name) { return aranea::core::read_file((root / "data" / name).string()).value_or("<missing>"); }
    fs::path root;
};

TEST_F(DataDirStart, TheGameStartsWithEveryDamagedOrUnwritableDataDirectory) {
    struct Case {
        const char* what;
        std::function<fs::path(DataDirStart&)> prepare;
        bool ranking_unavailable = false;
        const char* said = nullptr;   // a line the run must log
    };
    const std::vector<Case> cases = {
        // Set aside once and made again: the ranking works on, the old file kept beside it.
        {"damaged embedded ranking store",
         [](DataDirStart& t) { t.put("ranking-service.s3db", "garbage, not a database"); return t.root / "data"; },
         false, "ranking-service.s3db.damaged, starting a new one"},
        {"damaged ranking cache",
         [](DataDirStart& t) { t.put("RankingG.s3db", std::string(5000, '\x5A')); return t.root / "data"; }},
        {"data directory is a file", [](DataDirStart& t) {
             std::ofstream(t.root / "plain-file") << "x";
             return t.root / "plain-file";
         }},
        {"data directory below a file", [](DataDirStart& t) {
             std::ofstream(t.root / "blocker") << "x";
             return t.root / "blocker" / "data";
         }, true},
        {"preferences file of 100 MB", [](DataDirStart& t) {
             std::ofstream(t.root / "data" / "preferences.json").close();
             fs::resize_file(t.root / "data" / "preferences.json", 100u << 20);   // sparse
             return t.root / "data";
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::path dir = c.prepare(*this);
        MenuRun r = run_menu(dir);
        EXPECT_EQ(r.code, 0) << c.what << "\n" << r.out;
        if (c.ranking_unavailable) {
            EXPECT_NE(r.out.find("ranking unavailable"), std::string::npos) << c.what << "\n" << r.out;
        }
        if (c.said) {
            EXPECT_NE(r.out.find(c.said), std::string::npos) << c.what << "\n" << r.out;
            EXPECT_EQ(r.out.find("ranking unavailable"), std::string::npos) << c.what << "\n" << r.out;
        }
    }
}

TEST_F(DataDirStart, StaleTemporariesAreRemovedAndNothingElse) {
    put("campo1.dat.tmp", "half a record");
    put("preferences.json.tmp", "{\"NickN");
    put("notes.txt", "mine");
    // The name ends like a stale temporary, but it is a directory, and the cleaning must leave it
    // alone.
    fs::create_directories(root / "data" / "folder.tmp");
    MenuRun r = run_menu(root / "data");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(fs::exists(root / "data" / "campo1.dat.tmp"));
    EXPECT_FALSE(fs::exists(root / "data" / "preferences.json.tmp"));
    EXPECT_EQ(get("notes.txt"), "mine");
    EXPECT_TRUE(fs::is_directory(root / "data" / "folder.tmp"));
}

TEST_F(DataDirStart, OneBadPreferenceDropsOnlyThatKey) {
    // Two entries are good. Avatar has text under an integer tag, Consent lacks the tag and value
    // pair, and Big does not fit in 32 bits.
    put("preferences.json",
        R"({"NickName": {"t": "s", "v": "Kestrel"}, "Avatar": {"t": "i", "v": "seven"},)"
        R"( "Banderas": {"t": "i", "v": 12}, "Consent": 5, "Big": {"t": "i", "v": 99999999999}})");
    MenuRun r = run_menu(root / "data");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Avatar"), std::string::npos) << "the dropped key is named\n" << r.out;
    // The file is opened again after the game has ended, so this checks what the visit left on
    // disk.
    aranea::core::Preferences prefs((root / "data" / "preferences.json").string());
    EXPECT_EQ(prefs.get_string("NickName"), "Kestrel");
    EXPECT_EQ(prefs.get_int("Banderas"), 12);
    EXPECT_TRUE(fs::exists(root / "data" / "preferences.json.damaged")) << "the bad values stay readable";
}

// The same rules without the game around them.
TEST_F(DataDirStart, PreferencesReadTable) {
    struct Case { const char* what; std::string text; std::vector<std::string> kept, dropped; bool set_aside; };
    // Most rows pair a bad entry with a good one, to show that the loss stays with one key. A
    // whole number is accepted under the tag f, and 4294967296 is 2 to the power 32, which would
    // become 0 if cut to 32 bits.
    const std::vector<Case> cases = {
        {"all good", R"({"a": {"t": "i", "v": 1}, "b": {"t": "s", "v": "x"}})", {"a", "b"}, {}, false},
        {"wrong type", R"({"a": {"t": "i", "v": 1.5}, "b": {"t": "s", "v": "x"}})", {"b"}, {"a"}, false},
        {"unknown tag", R"({"a": {"t": "q", "v": 1}, "b": {"t": "f", "v": 2}})", {"b"}, {"a"}, false},
        {"bare value", R"({"a": 3, "b": {"t": "i", "v": 4}})", {"b"}, {"a"}, false},
        {"int out of range", R"({"a": {"t": "i", "v": 4294967296}})", {}, {"a"}, false},
        {"not an object", R"([1, 2])", {}, {}, true},
        {"not JSON", "{\"a\": ", {}, {}, true},
    };
    for (const Case& c : cases) {
        // A .damaged copy from an earlier row would make the last check of this loop pass wrongly,
        // so the directory starts empty.
        fs::remove_all(root / "data");
        fs::create_directories(root / "data");
        put("preferences.json", c.text);
        aranea::core::Preferences prefs((root / "data" / "preferences.json").string());
        for (const auto& k : c.kept) EXPECT_TRUE(prefs.has_key(k)) << c.what << ": " << k;
        EXPECT_EQ(prefs.dropped_keys(), c.dropped) << c.what;
        for (const auto& k : c.dropped) EXPECT_FALSE(prefs.has_key(k)) << c.what << ": " << k;
        // The copy is expected in two situations: the text as a whole is unusable, or at least one
        // key was dropped. The wrong type row has set_aside false but drops a, so its copy must
        // exist.
        EXPECT_EQ(fs::exists(root / "data" / "preferences.json.damaged"), c.set_aside || !c.dropped.empty()) << c.what;
    }
}

TEST_F(DataDirStart, TheInstallSecretIsMadeOnceAndKept) {
    const std::string file = (root / "data" / "preferences.json").string();
    std::string first;
    {
        // The inner scope ends this object before the file is opened again, so the second one has
        // to get the secret from disk.
        aranea::core::Preferences prefs(file);
        first = prefs.install_secret();
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(prefs.install_secret(), first);
    }
    aranea::core::Preferences again(file);
    EXPECT_EQ(again.install_secret(), first);
    // Removing the directory stands for a new install: with no stored secret, a different one must
    // be made.
    fs::remove_all(root / "data");
    fs::create_directories(root / "data");
    aranea::core::Preferences other(file);
    EXPECT_NE(other.install_secret(), first) << "another install, another secret";
}

TEST_F(DataDirStart, TheCheckReportsAnUnwritableDirectory) {
    // A plain file given as the directory cannot hold other files, so the check must refuse it and
    // give a reason.
    std::ofstream(root / "file") << "x";
    auto report = aranea::frame::check_data_dir((root / "file").string());
    EXPECT_FALSE(report.writable);
    EXPECT_FALSE(report.why.empty());
    auto good = aranea::frame::check_data_dir((root / "data").string());
    EXPECT_TRUE(good.writable) << good.why;
    // Testing for write access must not add files to the player's data.
    EXPECT_TRUE(fs::is_empty(root / "data")) << "the probe leaves nothing behind";
}

}  // namespace
