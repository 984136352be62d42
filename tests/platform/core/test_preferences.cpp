// A damaged preferences file keeps what can still be read, and never costs the install secret.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"

using namespace aranea::core;
namespace fs = std::filesystem;

namespace {

class PreferencesSalvage : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("aranea-prefs-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "preferences.json").string();
        old_ = set_log_sink([this](LogLevel l, std::string_view, std::string_view m) {
            if (l != LogLevel::info) warnings_.emplace_back(m);
        });
    }
    void TearDown() override {
        set_log_sink(old_);
        fs::remove_all(dir_);
    }
    // A store as the game leaves it: three keys of each kind and a secret.
    std::string make_store() {
        Preferences p(path_);
        p.set_string("NickName", "Zo\xC3\xAB \"co\"");
        p.set_int("Avatar", 12);
        p.set_float("vol", 0.5f);
        p.set_int("Pendiente", 3);
        p.set_string("Zz", "last");
        return p.install_secret();
    }
    std::string text() const { return read_file(path_).value_or(""); }
    fs::path dir_;
    std::string path_;
    LogSink old_;
    std::vector<std::string> warnings_;
};

TEST_F(PreferencesSalvage, ADamagedFileKeepsTheKeysReadBeforeTheDamageAndTheSecret) {
    const std::string secret = make_store();
    const std::string whole = text();
    const size_t pendiente = whole.find("\"Pendiente\"");
    ASSERT_NE(pendiente, std::string::npos);
    // The entries in file order: Avatar, NickName, Pendiente, Zz, vol.
    struct Case { const char* what; std::string bytes; std::vector<std::string> kept; };
    const std::vector<Case> cases = {
        {"cut inside the third entry", whole.substr(0, pendiente + 15), {"Avatar", "NickName"}},
        {"cut right after an entry", whole.substr(0, pendiente - 2), {"Avatar", "NickName"}},
        {"garbage over the tail", whole.substr(0, pendiente) + std::string("\x00\xFF\x13garbage", 10), {"Avatar", "NickName"}},
        {"cut before any entry", whole.substr(0, 2), {}},
        {"binary from the start", std::string("\x7F" "ELF\x00\x01", 6), {}},
        {"whole, then more than the limit", whole + std::string(kMaxPreferencesBytes, ' '),
         {"Avatar", "NickName", "Pendiente", "Zz", "vol"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.bytes; }
        fs::remove(path_ + ".damaged");
        warnings_.clear();
        Preferences p(path_);
        for (const char* k : {"Avatar", "NickName", "Pendiente", "Zz", "vol"})
            EXPECT_EQ(p.has_key(k), std::find(c.kept.begin(), c.kept.end(), k) != c.kept.end()) << k;
        if (p.has_key("NickName")) {
            EXPECT_EQ(p.get_string("NickName"), "Zo\xC3\xAB \"co\"");
        }
        if (p.has_key("Avatar")) {
            EXPECT_EQ(p.get_int("Avatar"), 12);
        }
        EXPECT_EQ(p.install_secret(), secret) << "the secret lives in its own file";
        EXPECT_EQ(read_file(path_ + ".damaged").value_or("<none>"), c.bytes) << "set aside whole";
        EXPECT_EQ(warnings_.size(), 1u);
        // The salvaged store is what is on disk now.
        Preferences again(path_);
        for (const std::string& k : c.kept) EXPECT_TRUE(again.has_key(k)) << k;
        EXPECT_TRUE(fs::file_size(path_) < kMaxPreferencesBytes);
    }
}

TEST_F(PreferencesSalvage, TheSecretIsItsOwnFileAndAnOlderInstallsKeyMovesThere) {
    const std::string secret_file = (dir_ / kInstallSecretFile).string();
    {
        // An older install: the secret among the preferences, no file of its own.
        Preferences p(path_);
        p.set_string("Clave", "0123456789abcdef0123456789abcdef");
        p.set_int("Avatar", 2);
    }
    {
        Preferences p(path_);
        EXPECT_EQ(p.install_secret(), "0123456789abcdef0123456789abcdef");
        EXPECT_FALSE(p.has_key("Clave")) << "moved, not copied";
        EXPECT_EQ(p.install_secret_path(), secret_file);
    }
    EXPECT_EQ(read_file(secret_file).value_or(""), "0123456789abcdef0123456789abcdef\n");
    EXPECT_FALSE(fs::exists(secret_file + ".tmp"));
    {
        Preferences p(path_);
        p.delete_all();
        EXPECT_EQ(p.install_secret(), "0123456789abcdef0123456789abcdef") << "clearing preferences keeps it";
    }
    // A damaged secret file is set aside and a new secret made.
    { std::ofstream(secret_file, std::ios::trunc) << "not a secret"; }
    Preferences p(path_);
    const std::string fresh = p.install_secret();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(read_file(secret_file + ".damaged").value_or(""), "not a secret");
    EXPECT_EQ(Preferences(path_).install_secret(), fresh);
    // Two installs never share one.
    fs::create_directories(dir_ / "other");
    EXPECT_NE(Preferences((dir_ / "other" / "preferences.json").string()).install_secret(), fresh);
}

}  // namespace
