/*
 * Holds nicknames and points in a plain vector searched from the front, so the order of arrival
 * survives and lookups suit a room's few players. Both ways of adding look for the nickname first,
 * which keeps each one unique.
 */
#include "multiplayer/jugadores.h"

#include <algorithm>

namespace aranea::multiplayer {

bool Jugadores::add(const std::string& nick) {
    if (contains(nick)) return false;
    entries_.emplace_back(nick, 0);
    return true;
}

// An existing entry keeps its place and only its points change; add, by contrast, leaves the
// points of a known nickname alone.
void Jugadores::set(const std::string& nick, int points) {
    for (auto& e : entries_)
        if (e.first == nick) {
            e.second = points;
            return;
        }
    entries_.emplace_back(nick, points);
}

bool Jugadores::remove(const std::string& nick) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == nick; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool Jugadores::contains(const std::string& nick) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == nick; });
}

// A result of 0 can also mean an unknown nickname; contains tells the two apart.
int Jugadores::points(const std::string& nick) const {
    for (auto& e : entries_)
        if (e.first == nick) return e.second;
    return 0;
}

}  // namespace aranea::multiplayer
