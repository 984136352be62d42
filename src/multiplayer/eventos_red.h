// The multiplayer lines of the match event log: "net", "room", "player", "master", "chat", "refused",
// "takeover".
#pragma once
#include <string>

namespace aranea::multiplayer::eventos {

void net(const std::string& what);  // connected / lobby / disconnected / ...
void room(const std::string& name, int players, bool master, bool resumed = false);
void player(const std::string& action, const std::string& name);  // "joined" / "left"
void master(const std::string& name);
void chat(const std::string& line);
// This device, made master mid-match, has the spiders moving again: game seconds from the
// switch to the first move, and the longest step one spider made in one frame meanwhile.
void takeover(double after_s, float longest_step);
// A claim or message this device did not believe: what it was and who sent it.
void refused(const std::string& what, int actor);
// "end" of a multiplayer match: outcome, score and the winner's shown name ("" when none).
void end(bool won, int score, const std::string& winner);

}  // namespace aranea::multiplayer::eventos
