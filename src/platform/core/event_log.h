// The match event log: one JSON object per line, {"t": <game seconds>, "event": "<name>", ...}.
// The names and fields below are fixed; tools and tests read them.
#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace aranea::core {

class EventLog {
public:
    // Starts writing to path (truncates). Without an open file every call is a no-op.
    static bool open(const std::string& path);
    static void close();
    static bool is_open();
    // Source of "t"; the world installs its game clock.
    static void set_clock(std::function<double()> clock);

    static void scene(std::string_view name);                       // "scene" {name}
    static void zone(int zone, int level);                          // "zone" {zone, level}
    static void score(int total);                                   // "score" {total}
    static void kill(std::string_view spider);                      // "kill" {spider}
    static void wound(float health);                                // "wound" {health}
    static void pickup(std::string_view item);                      // "pickup" {item}
    static void door(std::string_view door, std::string_view action); // "door" {door, action}
    static void end(bool won, int score);                           // "end" {outcome: "won"|"lost", score}
    static void end(bool won, int score, std::string_view winner);  // multiplayer: also {winner}
    static void upload(int zone, std::string_view result);          // "upload" {zone, result}
    static void ad(std::string_view kind, bool npa);                // "ad" {kind, npa}
    static void net(std::string_view what);                         // "net" {what}

    // The last "end" of this run (won, score), recorded even without an open file.
    struct Outcome { bool won = false; int score = 0; };
    static std::optional<Outcome> last_outcome();

    // Any other event, with fields as a JSON object text ("{}" for none).
    static void write(std::string_view event, const std::string& fields_json);
};

}  // namespace aranea::core
