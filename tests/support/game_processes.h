// What tests of real game processes share: reading a game's event log, free loopback addresses,
// whether a process still runs, and a set of headless autoplay games in one room.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/rooms/program.h"

namespace aranea::test {

// The events a game has logged so far, one JSON object a line; broken lines are skipped.
std::vector<nlohmann::json> events(const std::filesystem::path& log);
// The events named `name`, in order.
std::vector<nlohmann::json> of(const std::vector<nlohmann::json>& ev, const std::string& name);
// A loopback UDP address nobody had bound a moment ago.
std::string free_address();
// Runs and is no zombie (a detached process is reaped by whoever adopted it).
bool alive(int pid);
// True once `pid` is gone, false when it still ran after `seconds`.
bool gone_within(int pid, double seconds);
// Polls `done` until it holds or `seconds` pass; returns its last answer.
bool wait_for(const std::function<bool()>& done, double seconds, int poll_ms = 100);

// Room notices in one game's log.
bool saw_left(const std::vector<nlohmann::json>& ev);          // some player left
bool saw_return(const std::vector<nlohmann::json>& ev);        // a player left and one joined after
bool resumed(const std::vector<nlohmann::json>& ev);           // this game was seated again with its token
int best_score(const std::vector<nlohmann::json>& ev);         // highest running total so far
// The events before the first "end": what happened during the match, not the room's breaking up.
std::vector<nlohmann::json> before_end(const std::vector<nlohmann::json>& ev);

// Headless autoplay games of one room, each with a data folder and event log under `dir`.
// A game may run inside a network namespace; all are killed when the set goes.
class GameSet {
public:
    GameSet(std::filesystem::path dir, std::string exe, std::string rooms_setting);
    ~GameSet();
    // Starts game k (a fresh one or in place of a dead one) with extra "key=value" settings.
    void start(int k, int seed, double quit_after, const std::vector<std::string>& settings = {},
               const std::string& netns = {});
    // Starts game k and waits until its log says it is in a room.
    bool start_in_room(int k, int seed, double quit_after, const std::vector<std::string>& settings = {},
                       const std::string& netns = {}, double seconds = 20);
    Program& game(int k) { return *games_.at(std::size_t(k)); }  // game k's process, once started
    std::filesystem::path log(int k) const;                        // game k's event log
    std::vector<nlohmann::json> events_of(int k) const { return events(log(k)); }
    // What game k said about its link and rooms, for a failure's message.
    std::string net_trail(int k) const;
    // Reads what the games printed so that none blocks on a full pipe.
    void drain();
    struct Outcome {
        bool printed = false;  // the game said how its match ended
        int exit = -1;         // its exit status, -1 when it had to be killed
        int ends = 0;          // "end" events in its log
        std::string winner;    // named by its last "end"
        int score = 0;         // its own, by its last "end"
    };
    // Waits up to `seconds` for game k to print its outcome, then for its exit.
    Outcome finish(int k, double seconds);
private:
    std::filesystem::path dir_;
    std::string exe_, rooms_setting_;
    std::vector<std::unique_ptr<Program>> games_;
};

}  // namespace aranea::test
