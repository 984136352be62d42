#include "frame/records/data_dir_check.h"

#include <filesystem>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::frame {

DataDirReport check_data_dir(const std::string& dir) {
    namespace fs = std::filesystem;
    DataDirReport r;
    std::error_code ec;
    // Every write of the game goes to "<name>.tmp" and is renamed over "<name>"; at start no
    // write is running, so any such file is the half of one that was killed.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->path().extension() == ".tmp" && it->is_regular_file(e2) && fs::remove(it->path(), e2)) ++r.stale_removed;
    }
    if (r.stale_removed > 0)
        core::log_info("data dir", "removed " + std::to_string(r.stale_removed) + " unfinished write(s) in " + dir);
    const std::string probe = dir + "/.write-probe";
    core::Status s = core::write_file_atomic(probe, "ok");
    r.writable = static_cast<bool>(s);
    if (r.writable) fs::remove(probe, ec);
    else {
        r.why = s.why();
        core::log_warning("data dir", dir + " takes no writes (" + r.why +
                                          "); the game goes on, results are kept in memory and the ranking may be unavailable");
    }
    return r;
}

}  // namespace aranea::frame
