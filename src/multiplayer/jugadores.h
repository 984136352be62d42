// The player registry of a room: network nickname -> points, kept in the order of arrival.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace aranea::multiplayer {

class Jugadores {
public:
    using Entry = std::pair<std::string, int>;
    // Adds with 0 points; false (nothing changes) when the nickname is already held.
    bool add(const std::string& nick);
    // Sets the points, adding the nickname at the end when missing.
    void set(const std::string& nick, int points);
    // Removes the nickname; false when absent.
    bool remove(const std::string& nick);
    bool contains(const std::string& nick) const;
    // Points of nick, 0 when absent.
    int points(const std::string& nick) const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
private:
    std::vector<Entry> entries_;
};

}  // namespace aranea::multiplayer
