#include "frame/records/score_files.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::frame {
namespace {

constexpr std::string_view kWhere = "score files";

// A damaged file stays damaged until a result replaces it, and is read on every visit to a
// records screen: one line per path is enough.
std::mutex g_reported_mutex;
std::set<std::string> g_reported;

void report_once(const std::string& path, const std::string& why, const std::string& done) {
    {
        std::lock_guard lock(g_reported_mutex);
        // insert reports false for a path seen before, so later warnings for it are dropped even
        // when the reason differs.
        if (!g_reported.insert(path).second) return;
    }
    core::log_warning(kWhere, path + ": " + why + "; read as zeros, " + done);
}

// Results whose write failed, by path: the newest truth until a write succeeds.
std::mutex g_unsaved_mutex;
std::map<std::string, DatosAGuardar> g_unsaved;

core::Status write_record(const std::string& path, const DatosAGuardar& r) {
    return core::write_file_atomic(path, encode_record(r.puntuacionMaxima, r.cantidadtrofeos));
}

// A damaged file moves out of the way under the first free name; an older copy is never replaced.
std::string set_aside(const std::string& path) {
    std::error_code ec;
    for (int i = 0; i < 10; ++i) {
        // The names run from .damaged and .damaged1 up to .damaged9, ten in all.
        std::string to = path + ".damaged" + (i ? std::to_string(i) : "");
        if (std::filesystem::exists(to, ec)) continue;
        std::filesystem::rename(path, to, ec);
        return ec ? "could not be set aside (" + ec.message() + ")" : "kept as " + to;
    }
    return "left as it is (ten damaged copies kept already)";
}


}  // namespace

ScoreFiles::ScoreFiles(std::string data_dir) : dir_(std::move(data_dir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

std::string ScoreFiles::zone_file(int zone) { return "/campo" + std::to_string(zone) + ".dat"; }

std::string ScoreFiles::level_file(LevelFamily family, int level) {
    if (level < 1 || level > 3) level = 1;
    return std::string(family == LevelFamily::zone1 ? "/nivel" : "/e2nivel") + std::to_string(level) +
           ".dat";
}

DatosAGuardar ScoreFiles::load(const std::string& path) const {
    {
        std::lock_guard lock(g_unsaved_mutex);
        auto it = g_unsaved.find(path);
        if (it != g_unsaved.end()) {
            DatosAGuardar r = it->second;
            if (write_record(path, r)) g_unsaved.erase(it);
            return r;
        }
    }
    if (!core::file_exists(path)) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) report_once(path, "is not a plain file", "left as it is");
        return {};
    }
    // A file of any size costs one record's read: what lies past that is damage.
    auto bytes = core::read_prefix(path, kMaxRecordFileBytes + 1);
    if (!bytes) {
        report_once(path, "cannot be read", "left as it is");
        return {};
    }
    const bool oversized = bytes->size() > kMaxRecordFileBytes;
    if (oversized) bytes->resize(kMaxRecordFileBytes);
    auto record = decode_record(*bytes);
    if (!record) {
        std::string why = "not a score record (" + record.why() + ")";
        report_once(path, why, set_aside(path));
        return {};
    }
    if (oversized) {
        // The record it starts with stays the best; the file goes aside whole and a clean one
        // takes its place (kept in memory to write again if that fails).
        std::string aside = set_aside(path);
        std::lock_guard lock(g_reported_mutex);
        if (g_reported.insert(path).second)
            core::log_warning(kWhere, path + ": larger than any record; its record kept, the file " + aside);
        if (!write_record(path, *record)) {
            std::lock_guard unsaved(g_unsaved_mutex);
            g_unsaved[path] = *record;
        }
    }
    return *record;
}

core::Status ScoreFiles::save(const std::string& path, const DatosAGuardar& record) const {
    auto status = write_record(path, record);
    {
        // The lock ends with this block because retry_unsaved takes the same non-recursive mutex
        // and would deadlock. Erasing on success drops an older failed record, which a retry would
        // otherwise write over the newer one.
        std::lock_guard lock(g_unsaved_mutex);
        if (status) g_unsaved.erase(path);
        else g_unsaved[path] = record;
    }
    if (!status) core::log_warning(kWhere, "record not stored yet, kept to write again: " + status.why());
    (void)retry_unsaved();
    // Tells how the first write went; unsaved() tells what still waits after the retry.
    return status;
}

size_t ScoreFiles::unsaved() {
    std::lock_guard lock(g_unsaved_mutex);
    return g_unsaved.size();
}

size_t ScoreFiles::retry_unsaved() {
    std::lock_guard lock(g_unsaved_mutex);
    for (auto it = g_unsaved.begin(); it != g_unsaved.end();) {
        if (write_record(it->first, it->second)) it = g_unsaved.erase(it);
        else ++it;
    }
    return g_unsaved.size();
}

}  // namespace aranea::frame
