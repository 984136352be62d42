#include "frame/records/score_files.h"

#include <filesystem>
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

void report_once(const std::string& path, const std::string& why) {
    {
        std::lock_guard lock(g_reported_mutex);
        if (!g_reported.insert(path).second) return;
    }
    core::log_warning(kWhere, path + ": " + why + "; read as zeros, file left as it is");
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
    if (!core::file_exists(path)) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) report_once(path, "is not a plain file");
        return {};
    }
    auto bytes = core::read_file(path);
    if (!bytes) {
        report_once(path, "cannot be read");
        return {};
    }
    auto record = decode_record(*bytes);
    if (!record) {
        report_once(path, "not a score record (" + record.why() + ")");
        return {};
    }
    return *record;
}

core::Status ScoreFiles::save(const std::string& path, const DatosAGuardar& record) const {
    auto status = core::write_file_atomic(path, encode_record(record.puntuacionMaxima, record.cantidadtrofeos));
    if (!status) core::log_warning(kWhere, "record not stored: " + status.why());
    return status;
}

}  // namespace aranea::frame
