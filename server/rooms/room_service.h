// One room shard: connections, the lobby view, rooms with players, master, objects, buffered
// calls and stream relay, all on one event loop. Runs as the program or inside the game.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/status.h"
#include "server/rooms/service_options.h"

namespace aranea::rooms {

class RoomService {
public:
    explicit RoomService(ServiceOptions options);
    ~RoomService();  // stops and joins
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // Binds the address (and the shared lobby, when configured). Fails with the reason.
    core::Status open();
    // Runs the loop on the calling thread until stop().
    void run();
    // open() and run() on a thread of its own.
    core::Status start();
    void stop();  // any thread; run() returns soon after
    // Any thread: no new joins, rooms are told; run() returns once the rooms are empty or
    // after the drain time.
    void drain();
    bool draining() const;

    std::string address() const;          // HOST:PORT actually bound
    ServiceStats stats() const;           // any thread
    static std::string format(const ServiceStats& s);
    void request_stats_line() { stats_wanted_ = true; }  // printed by the loop, any thread

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    std::atomic<bool> stats_wanted_{false};
};

}  // namespace aranea::rooms
