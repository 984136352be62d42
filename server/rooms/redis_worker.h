// The shared lobby's Redis traffic on a thread of its own, so a slow or hung Redis never holds
// up the relay. Changes wait coalesced by room (the latest state of each), claims wait in a
// bounded queue; everything sent catches up once Redis answers again.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/rooms/shared_lobby.h"

namespace aranea::rooms {

class RedisWorker {
public:
    // Takes the lobby; at most `max_claims` claims wait at once.
    RedisWorker(std::unique_ptr<SharedLobby> lobby, std::size_t max_claims);
    ~RedisWorker();  // stops and joins; what still waits is dropped
    RedisWorker(const RedisWorker&) = delete;
    RedisWorker& operator=(const RedisWorker&) = delete;

    // This shard's rooms changed (or left): registered and announced, the latest state each.
    void publish(const std::vector<SharedRoom>& rooms);
    // The life of this shard's entries extended; the latest list replaces one still waiting.
    void refresh(std::vector<SharedRoom> rooms);
    // Asks for every registered room; the answer comes through take_snapshot().
    void request_snapshot();
    // True once for each snapshot finished since the last call.
    bool take_snapshot(std::vector<SharedRoom>* all);
    // Asks who holds the name; the answer comes through take_claims() with the ticket.
    // False when the queue is full (the caller answers "busy" at once).
    bool claim(std::uint64_t ticket, const std::string& version, const std::string& name);
    struct Claimed {
        std::uint64_t ticket = 0;
        bool ok = false;        // false: Redis did not answer
        std::string owner;      // empty: this shard now holds the name
    };
    std::vector<Claimed> take_claims();
    // Changes announced by other shards since the last call.
    std::vector<SharedRoom> take_changes() { return lobby_->take_changes(); }
    // Jobs waiting, and how long the oldest has waited (seconds).
    std::size_t waiting() const;
    double lag() const;

private:
    void loop();
    static double clock_s();

    std::unique_ptr<SharedLobby> lobby_;
    std::size_t max_claims_;
    mutable std::mutex mu_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::map<std::string, SharedRoom> publish_;   // by version and name
    double publish_since_ = 0;
    bool refresh_wanted_ = false;
    std::vector<SharedRoom> refresh_;
    bool snapshot_wanted_ = false, snapshot_ready_ = false;
    std::vector<SharedRoom> snapshot_;
    struct Claim { std::uint64_t ticket; std::string version, name; double since; };
    std::deque<Claim> claims_;
    std::vector<Claimed> claimed_;
    std::thread thread_;
};

}  // namespace aranea::rooms
