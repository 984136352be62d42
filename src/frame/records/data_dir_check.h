// What the game checks of its data directory at start: leftovers of writes cut short, and
// whether the directory takes writes at all. Nothing here stops the game.
#pragma once
#include <string>

namespace aranea::frame {

struct DataDirReport {
    bool writable = false;   // a file could be created and removed in it
    int stale_removed = 0;   // "*.tmp" files removed (an atomic write killed halfway leaves one)
    std::string why;         // why it is not writable, for the log
};

// Removes the stale "*.tmp" files directly in dir (never a directory, never anything else)
// and probes that a file can be written there. Logs one warning when it cannot.
DataDirReport check_data_dir(const std::string& dir);

}  // namespace aranea::frame
