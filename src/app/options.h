// Command-line options of the aranea program.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/status.h"

namespace aranea::app {

struct Options {
    bool headless = false;
    std::string data_dir;                 // empty: the platform's per-user directory
    std::string config_file;              // empty: none
    std::optional<uint64_t> seed;         // empty: seeded from the clock
    std::string scene = "Menu";
    bool autoplay = false;
    std::optional<double> quit_after;     // game seconds
    std::string screenshot;               // PNG of the last frame
    std::string event_log;                // JSON lines
    bool bench = false;
    bool print_outcome = false;           // print how the match ended (the play script uses it)
    std::string assets_dir;               // empty: found beside the binary
    std::vector<std::pair<std::string, std::string>> settings;  // --set key=value
    int window_width = 1280, window_height = 720;  // --window WxH
    bool help = false;
};

// Parses argv; a bad option or value fails with a message naming it.
core::Result<Options> parse_options(const std::vector<std::string>& args);
std::string usage();

}  // namespace aranea::app
