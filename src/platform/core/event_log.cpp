/*
 * Turns each typed event call into one JSON line appended to a single process-wide file. The
 * public methods build a small field object and pass it to emit, which adds the time and the event
 * name, and drops the event when no file is open. The clock and the last outcome live apart from
 * the file, so they survive close and a later open.
 */
#include "platform/core/event_log.h"

#include <nlohmann/json.hpp>

namespace aranea::core {
namespace {
FILE* g_file = nullptr;
std::function<double()> g_clock;
std::optional<EventLog::Outcome> g_outcome;

void emit(std::string_view event, nlohmann::json fields) {
    if (!g_file) return;
    nlohmann::json j;
    // Rounded to milliseconds: 12.34567 becomes 12.346. Without a clock the time is 0.
    j["t"] = g_clock ? std::round(g_clock() * 1000.0) / 1000.0 : 0.0;
    j["event"] = std::string(event);
    // Copied last, so a field called "t" or "event" would replace the value set above.
    for (auto& [k, v] : fields.items()) j[k] = v;
    // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
    // throw.
    std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), g_file);
    // Flushed per line, so events already written outlast a crash of the process and can be read
    // while it runs.
    std::fflush(g_file);
}
}  // namespace

bool EventLog::open(const std::string& path) {
    // The old file is closed first, so a failed open leaves the log closed.
    close();
    g_file = std::fopen(path.c_str(), "w");
    return g_file != nullptr;
}
void EventLog::close() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}
bool EventLog::is_open() { return g_file != nullptr; }
void EventLog::set_clock(std::function<double()> clock) { g_clock = std::move(clock); }

void EventLog::scene(std::string_view name) { emit("scene", {{"name", std::string(name)}}); }
void EventLog::zone(int zone, int level) { emit("zone", {{"zone", zone}, {"level", level}}); }
void EventLog::score(int total) { emit("score", {{"total", total}}); }
void EventLog::kill(std::string_view spider) { emit("kill", {{"spider", std::string(spider)}}); }
void EventLog::wound(float health) { emit("wound", {{"health", health}}); }
void EventLog::pickup(std::string_view item) { emit("pickup", {{"item", std::string(item)}}); }
void EventLog::door(std::string_view door, std::string_view action) {
    emit("door", {{"door", std::string(door)}, {"action", std::string(action)}});
}
void EventLog::end(bool won, int score) {
    g_outcome = Outcome{won, score};
    emit("end", {{"outcome", won ? "won" : "lost"}, {"score", score}});
}
void EventLog::end(bool won, int score, std::string_view winner) {
    g_outcome = Outcome{won, score};
    emit("end", {{"outcome", won ? "won" : "lost"}, {"score", score}, {"winner", std::string(winner)}});
}
void EventLog::upload(int zone, std::string_view result) {
    emit("upload", {{"zone", zone}, {"result", std::string(result)}});
}
void EventLog::ad(std::string_view kind, bool npa) {
    emit("ad", {{"kind", std::string(kind)}, {"npa", npa ? "1" : "0"}});
}
std::optional<EventLog::Outcome> EventLog::last_outcome() { return g_outcome; }

void EventLog::net(std::string_view what) { emit("net", {{"what", std::string(what)}}); }

void EventLog::write(std::string_view event, const std::string& fields_json) {
    nlohmann::json f = nlohmann::json::parse(fields_json, nullptr, false);
    // Text that is not a JSON object still logs the event, just without extra fields.
    if (f.is_discarded() || !f.is_object()) f = nlohmann::json::object();
    emit(event, std::move(f));
}

}  // namespace aranea::core
