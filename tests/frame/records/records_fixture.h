// Shared by the score file tests: a private temporary data directory and captured warnings.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace records_test {

namespace fs = std::filesystem;

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates tests within one process and the process id separates processes,
        // so no two running tests share a directory.
        static std::atomic<int> n{0};
        dir = fs::temp_directory_path() /
              ("aranea-records-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // A run that died may have left files under a process id that is now reused.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The sink captures this, so TearDown must put the old one back before the fixture is
        // destroyed.
        old_sink = aranea::core::set_log_sink(
            [this](aranea::core::LogLevel level, std::string_view where, std::string_view message) {
                if (level != aranea::core::LogLevel::info)
                    warnings.push_back(std::string(where) + ": " + std::string(message));
            });
    }
    void TearDown() override {
        aranea::core::set_log_sink(old_sink);
        fs::remove_all(dir);
    }
    // Joins without a separator, so the name must start with a slash, as in "/a.dat"; without it
    // the file would land beside the directory and escape the clean-up.
    std::string path(const std::string& name) const { return dir.string() + name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // An unreadable file gives "<missing>", which keeps it distinct from an empty one in
    // comparisons.
    std::string read(const std::string& name) const { return aranea::core::read_file(path(name)).value_or("<missing>"); }
    // Every file of the directory with its contents.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> m;
        for (auto& e : fs::directory_iterator(dir)) m[e.path().filename().string()] = read("/" + e.path().filename().string());
        return m;
    }
    int warnings_about(const std::string& text) const {
        int n = 0;
        // The comparison adds 1 for each warning that contains the text, however often it occurs
        // there.
        for (auto& w : warnings) n += w.find(text) != std::string::npos;
        return n;
    }

    fs::path dir;
    std::vector<std::string> warnings;
    aranea::core::LogSink old_sink;
};

}  // namespace records_test
