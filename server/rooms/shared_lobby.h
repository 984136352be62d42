// The lobby several shards share through Redis: a registry of rooms with a time-to-live, a
// change channel, and atomic claims of room names.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/status.h"

struct redisContext;

namespace aranea::rooms {

struct SharedRoom {
    std::string version;
    std::string name;
    std::string address;  // shard holding the room
    int players = 0;
    int max_players = 0;
    bool visible = true;
    bool removed = false;
    std::uint8_t state = 0;       // waiting, playing, ended
    double seconds_played = 0;    // as of the entry's last write
};

class SharedLobby {
public:
    // Connects to redis://HOST:PORT and subscribes to the change channel.
    static core::Result<std::unique_ptr<SharedLobby>> open(const std::string& url,
                                                           const std::string& self_address, int ttl_s);
    ~SharedLobby();
    // Empty when this shard now owns the name; else the owner's address. Fails when Redis does.
    core::Result<std::string> claim(const std::string& version, const std::string& name);
    // Registers (or, when removed, drops) rooms of this shard and tells the other shards, in
    // one exchange with Redis. False when Redis did not answer (some may have gone through).
    bool publish(const std::vector<SharedRoom>& rooms);
    // Extends the life of this shard's entries.
    void refresh(const std::vector<SharedRoom>& rooms);
    // Every room registered now, by any shard; false (and `all` untouched) when Redis fails.
    bool snapshot(std::vector<SharedRoom>* all);
    // Changes announced by other shards since the last call.
    std::vector<SharedRoom> take_changes();
    bool healthy() const { return healthy_; }

private:
    SharedLobby() = default;
    void listen_loop();
    // The command link, dialled again (at most once a second) after a failure.
    bool ready();
    bool subscribe();
    static std::string key(const std::string& version, const std::string& name);
    std::string host_;
    int port_ = 0;
    std::string self_;
    int ttl_s_ = 6;
    redisContext* cmd_ = nullptr;
    redisContext* sub_ = nullptr;
    std::thread listener_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> healthy_{true};
    double last_dial_ = 0;
    std::mutex mu_;
    std::vector<SharedRoom> changes_;
};

}  // namespace aranea::rooms
