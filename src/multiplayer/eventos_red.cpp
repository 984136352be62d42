#include "multiplayer/eventos_red.h"

#include <nlohmann/json.hpp>

#include "platform/core/event_log.h"

namespace aranea::multiplayer::eventos {
namespace {
void emit(const char* event, const nlohmann::json& fields) {
    // Names and chat lines can hold broken UTF-8, on which dump throws by default; the replace
    // handler substitutes the bad bytes instead. Indent -1 keeps the entry on one line.
    core::EventLog::write(event, fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
}  // namespace

void net(const std::string& what) { core::EventLog::net(what); }
void room(const std::string& name, int players, bool master, bool resumed) {
    emit("room", {{"name", name}, {"players", players}, {"master", master}, {"resumed", resumed}});
}
void player(const std::string& action, const std::string& name) {
    emit("player", {{"action", action}, {"name", name}});
}
void master(const std::string& name) { emit("master", {{"name", name}}); }
void takeover(double after_s, float longest_step) {
    emit("takeover", {{"after", after_s}, {"longest_step", longest_step}});
}
void refused(const std::string& what, int actor) { emit("refused", {{"what", what}, {"actor", actor}}); }
void chat(const std::string& line) { emit("chat", {{"line", line}}); }
void end(bool won, int score, const std::string& winner) {
    core::EventLog::end(won, score, winner);
}

}  // namespace aranea::multiplayer::eventos
