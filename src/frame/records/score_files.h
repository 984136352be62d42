// Score files in the persistent data directory: their names, and reading and writing one record.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "frame/records/record_stream.h"
#include "platform/core/status.h"

namespace aranea::frame {

// The two single-player families: "/nivel<l>.dat" for zone 1, "/e2nivel<l>.dat" for zone 2.
enum class LevelFamily { zone1, zone2 };

// Bytes of a score file read at most: a record with the longest library name any writer uses
// fits many times over. A larger file is damaged.
inline constexpr size_t kMaxRecordFileBytes = 4096;

class ScoreFiles {
public:
    // data_dir: the directory the files live in, without a trailing slash.
    explicit ScoreFiles(std::string data_dir);
    const std::string& data_dir() const { return dir_; }

    // "/campo<zone>.dat", the zone written in decimal as given.
    static std::string zone_file(int zone);
    // "/nivel<l>.dat" or "/e2nivel<l>.dat"; a level outside 1 to 3 names the level-1 file.
    static std::string level_file(LevelFamily family, int level);
    // Full path of a file name that begins with a slash.
    std::string path(std::string_view file_name) const { return dir_ + std::string(file_name); }

    // The record at path. A missing file reads as zeros and is not created. A file that cannot
    // be read as a record also reads as zeros, is set aside as "<path>.damaged" (so a later
    // write never replaces the best it may still hold) and is reported with one warning per
    // path for the life of the process. A file larger than kMaxRecordFileBytes is read that far
    // only: the record it starts with is kept (written again as a clean file), the file set
    // aside. A record whose write failed reads as that record, and the write is tried again first.
    DatosAGuardar load(const std::string& path) const;
    // Replaces the file at path with one complete record (written aside, then renamed over
    // it). A failure leaves the old file untouched, is logged and returned, and the record is
    // kept in memory and written at the next load or save of any score file.
    core::Status save(const std::string& path, const DatosAGuardar& record) const;

    // Records of this run not yet on disk (their writes failed and no retry succeeded yet).
    static size_t unsaved();
    // Tries every unsaved record again; the number still unsaved.
    static size_t retry_unsaved();
private:
    std::string dir_;
};

}  // namespace aranea::frame
