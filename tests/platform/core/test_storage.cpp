#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/config.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"

using namespace aranea::core;
namespace fs = std::filesystem;

namespace {

// Tests declare it first, so it is destroyed last, after the objects that use its files.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id keeps parallel runs apart, and the object's address separates directories
        // that exist at the same time in one process.
        path = fs::temp_directory_path() / ("aranea-core-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& n) const { return (path / n).string(); }
};

TEST(Preferences, SurviveARestartWithTheirTypes) {
    TempDir d;
    {
        // The inner scope ends this store before the next one opens, as a restart would.
        Preferences p(d.file("prefs.json"));
        p.set_int("Avatar", 12);
        p.set_float("vol", 0.25f);
        // Quotes, an ampersand and a letter outside ASCII must come through the file format
        // unchanged.
        p.set_string("NickName", "Zoë & \"co\"");
        p.set_int("Pendiente", 3);
        // A deleted key must stay deleted after the restart, not come back from the earlier set.
        p.delete_key("Pendiente");
    }
    Preferences p(d.file("prefs.json"));
    EXPECT_EQ(p.get_int("Avatar"), 12);
    EXPECT_FLOAT_EQ(p.get_float("vol"), 0.25f);
    EXPECT_EQ(p.get_string("NickName"), "Zoë & \"co\"");
    EXPECT_FALSE(p.has_key("Pendiente"));
    EXPECT_EQ(p.get_int("Pendiente", -1), -1);
    EXPECT_EQ(p.get_int("NickName", 5), 5) << "a string read as int gives the fallback";
}

TEST(Preferences, ACrashDuringAWriteLosesNothing) {
    TempDir d;
    const std::string path = d.file("prefs.json");
    {
        Preferences p(path);
        p.set_int("Banderas", 7);
    }
    // A crash mid-write leaves a half-written temporary beside the intact store.
    std::ofstream(path + ".tmp") << "{\"Banderas\": {\"t\":\"i\",\"v\":";
    Preferences p(path);
    EXPECT_EQ(p.get_int("Banderas"), 7);
    // The next write has to cope with the leftover temporary and leave none behind.
    p.set_int("Avatar", 1);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // A third store reads the file itself, so the old value was kept on disk as well as in memory.
    EXPECT_EQ(Preferences(path).get_int("Banderas"), 7);
}

TEST(Preferences, ADamagedStoreIsSetAsideNotOverwritten) {
    TempDir d;
    const std::string path = d.file("prefs.json");
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // store opens the file.
    std::ofstream(path) << "garbage\x01\x02";
    Preferences p(path);
    EXPECT_FALSE(p.has_key("Avatar"));
    EXPECT_TRUE(fs::exists(path + ".damaged"));
    // The copy set aside must hold the same bytes, including the unprintable ones.
    EXPECT_EQ(*read_file(path + ".damaged"), "garbage\x01\x02");
}

TEST(Files, AtomicWriteFailsCleanlyInAMissingDirectory) {
    TempDir d;
    Status s = write_file_atomic(d.file("no/such/dir/f"), "x");
    EXPECT_FALSE(s.is_ok());
    // A failure must also carry a reason that can be shown.
    EXPECT_FALSE(s.why().empty());
}

TEST(Files, APrefixReadIsTheWholeFileUpToTheLimit) {
    TempDir d;
    struct Case { const char* what; size_t size, limit; };
    const Case cases[] = {
        {"empty", 0, 100}, {"small under a large limit", 300, 1 << 20}, {"exactly the limit", 4096, 4096},
        {"larger than the limit", 70000, 5000}, {"a zero limit", 10, 0}, {"larger than one read", 200000, 150000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body(c.size, '\0');
        for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 23);
        ASSERT_TRUE(write_file_atomic(d.file("f"), body).is_ok());
        auto got = read_prefix(d.file("f"), c.limit);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, body.substr(0, c.limit));
    }
    EXPECT_FALSE(read_prefix(d.file("missing"), 10).has_value());
}

TEST(Config, FileValuesAndOverridesReplaceDefaults) {
    TempDir d;
    // The timeout is a JSON number and the address a string; both must be readable from the same
    // file.
    std::ofstream(d.file("c.json")) << R"({"ranking_url": "http://127.0.0.1:9", "connectivity_timeout_ms": 750})";
    Config c;
    // Read before any file is loaded, so this is the built-in default.
    EXPECT_EQ(c.get("exit_hook"), "AN_Exit");
    ASSERT_TRUE(c.load_file(d.file("c.json")).is_ok());
    EXPECT_EQ(c.get("ranking_url"), "http://127.0.0.1:9");
    EXPECT_EQ(c.get_int("connectivity_timeout_ms", 0), 750);
    c.set("ranking_url", "http://other");
    EXPECT_EQ(c.get("ranking_url"), "http://other");
    // The array is never closed, so parsing fails. This load and the one of a missing file must
    // report an error.
    std::ofstream(d.file("bad.json")) << "[1,2";
    EXPECT_FALSE(c.load_file(d.file("bad.json")).is_ok());
    EXPECT_FALSE(c.load_file(d.file("missing.json")).is_ok());
}

TEST(Config, UnknownKeysAreReportedWithTheKnownKeysNames) {
    TempDir d;
    std::vector<std::string> warnings;
    // Collects only warnings, in a vector local to this test, so the old sink must be back before
    // the test ends.
    LogSink old = set_log_sink([&](LogLevel l, std::string_view, std::string_view m) {
        if (l == LogLevel::warning) warnings.emplace_back(m);
    });
    // One misspelled key beside a correct one: the first should give one warning, and the second
    // should still apply.
    std::ofstream(d.file("c.json")) << R"({"rankng_url": "http://127.0.0.1:9", "exit_hook": "Bye"})";
    Config c;
    EXPECT_TRUE(c.load_file(d.file("c.json")).is_ok()) << "the known keys of the file still apply";
    // Restored before the first ASSERT, which would leave the test early on failure.
    set_log_sink(old);
    EXPECT_EQ(c.get("exit_hook"), "Bye");
    ASSERT_EQ(warnings.size(), 1u);
    // Unlike a file load, which only warns, this call refuses the unknown key, and the real
    // setting keeps its default.
    Status s = c.set_known("physics_stp", "0.01");
    ASSERT_FALSE(s.is_ok());
    EXPECT_EQ(c.get("physics_step"), "0.02");
    for (const std::string& report : {warnings[0], s.why()}) {
        SCOPED_TRACE(report);
        EXPECT_NE(report.find("unknown key"), std::string::npos);
        // Both messages must list every key that has a default, so someone with a typing mistake
        // can find the right one.
        for (auto& [k, v] : ConfigDefaults::all()) EXPECT_NE(report.find(k), std::string::npos) << k;
    }
    EXPECT_TRUE(c.set_known("physics_step", "0.01").is_ok());
    EXPECT_EQ(c.get("physics_step"), "0.01");
}

TEST(EventLog, OneJsonObjectPerLineWithTimeAndFixedFields) {
    TempDir d;
    double clock = 1.5;
    // Reads the local variable at each call, so the test moves time by assigning to it.
    EventLog::set_clock([&] { return clock; });
    ASSERT_TRUE(EventLog::open(d.file("events.jsonl")));
    EventLog::scene("Menu");
    clock = 2.25;
    EventLog::end(true, 250);
    EventLog::ad("banner", true);
    // Closed before reading, so that all rows are in the file.
    EventLog::close();
    EventLog::set_clock(nullptr);
    std::ifstream in(d.file("events.jsonl"));
    std::string line;
    std::vector<nlohmann::json> rows;
    while (std::getline(in, line)) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["event"], "scene");
    EXPECT_EQ(rows[0]["name"], "Menu");
    EXPECT_DOUBLE_EQ(rows[0]["t"].get<double>(), 1.5);
    EXPECT_EQ(rows[1]["outcome"], "won");
    EXPECT_EQ(rows[1]["score"], 250);
    EXPECT_DOUBLE_EQ(rows[1]["t"].get<double>(), 2.25);
    // The flag is written as the text "1", not as a JSON boolean.
    EXPECT_EQ(rows[2]["npa"], "1");
}

}  // namespace
