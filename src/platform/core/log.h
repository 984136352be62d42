// Diagnostics: one line per bad asset, packet or answer, saying where and why.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace aranea::core {

enum class LogLevel { info, warning, error };

// Writes "level where: message" to stderr (or the installed sink).
void log(LogLevel level, std::string_view where, std::string_view message);
inline void log_info(std::string_view where, std::string_view m) { log(LogLevel::info, where, m); }
inline void log_warning(std::string_view where, std::string_view m) { log(LogLevel::warning, where, m); }
inline void log_error(std::string_view where, std::string_view m) { log(LogLevel::error, where, m); }

using LogSink = std::function<void(LogLevel, std::string_view where, std::string_view message)>;
// Replaces the output (tests capture lines); an empty sink restores stderr. Returns the old one.
LogSink set_log_sink(LogSink sink);
// Suppresses info lines on stderr (warnings and errors always print).
void set_log_verbose(bool verbose);

}  // namespace aranea::core
