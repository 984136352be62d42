/*
 * Sends each diagnostic to the installed sink, or to stderr when there is none. One mutex covers
 * both the output and the exchange of the sink, so lines from several threads come out one at a
 * time.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace aranea::core {
namespace {
std::mutex g_mutex;
LogSink g_sink;
bool g_verbose = false;
const char* level_name(LogLevel l) {
    switch (l) {
        case LogLevel::info: return "info";
        case LogLevel::warning: return "warning";
        case LogLevel::error: return "error";
    }
    return "?";
}
}  // namespace

void log(LogLevel level, std::string_view where, std::string_view message) {
    std::lock_guard lock(g_mutex);
    // The sink runs with the mutex held, so it must not call log or set_log_sink itself. It also
    // receives info lines when verbose is off.
    if (g_sink) {
        g_sink(level, where, message);
        return;
    }
    if (level == LogLevel::info && !g_verbose) return;
    std::fprintf(stderr, "%s %.*s: %.*s\n", level_name(level), int(where.size()), where.data(),
                 int(message.size()), message.data());
}

LogSink set_log_sink(LogSink sink) {
    std::lock_guard lock(g_mutex);
    std::swap(g_sink, sink);
    return sink;
}

void set_log_verbose(bool verbose) { g_verbose = verbose; }

}  // namespace aranea::core
