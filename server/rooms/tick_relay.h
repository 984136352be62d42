// The shard's fixed relay tick. Each room ticks at its own phase, spread over the period so the
// shard's work is even; what a receiver is owed waits in its outbox and leaves at its room's
// tick, so the library packs it into one datagram.
#pragma once
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

struct _ENetPacket;
struct _ENetPeer;

namespace aranea::rooms {

// What one receiver is owed until its room's next tick, in sending order.
class Outbox {
public:
    Outbox() = default;
    ~Outbox() { drop(); }
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Keeps a reference to the packet until release() or drop().
    void hold(_ENetPacket* packet, std::uint8_t channel);
    // Hands everything to the library for this peer, oldest first; returns how many it took.
    int release(_ENetPeer* peer);
    void drop();  // forgets what waits (the link is gone)
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }

private:
    std::vector<std::pair<_ENetPacket*, std::uint8_t>> items_;
};

// Hands the library's queue for this one peer to the socket now, without walking the other
// peers of its host (a flush of the whole host walks every slot).
void flush_peer(_ENetPeer* peer);

class TickSchedule {
public:
    // `hz` ticks a second (at least 1); with a `grid` (seconds), every phase falls on a multiple
    // of it, so a loop that wakes on the grid finds ticks due exactly when it wakes.
    explicit TickSchedule(double hz, double grid = 0);
    double period() const { return period_; }

    // A new room's ticks from `now` on; its phase spreads it among the others.
    void add(std::uint64_t room, double now);
    void remove(std::uint64_t room);
    // The first tick of the room after `now` (now itself if the tick falls exactly then).
    double next_tick(std::uint64_t room) const;
    // Rooms whose tick came by `now`, each once, oldest first; their next tick is one period on
    // (a room late by more than a period skips the missed ticks and keeps its phase).
    void take_due(double now, std::vector<std::uint64_t>* out);
    // Seconds until the earliest tick (0 if one is due); a large number with no rooms.
    double wait(double now) const;
    std::size_t rooms() const { return next_.size(); }

private:
    double period_;
    double grid_ = 0;
    std::uint64_t added_ = 0;
    std::set<std::pair<double, std::uint64_t>> queue_;
    std::unordered_map<std::uint64_t, double> next_;
};

}  // namespace aranea::rooms
