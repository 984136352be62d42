#include "server/rooms/tick_relay.h"

#include <enet/enet.h>

#include <algorithm>
#include <cmath>

namespace aranea::rooms {

void Outbox::hold(ENetPacket* packet, std::uint8_t channel) {
    ++packet->referenceCount;
    items_.emplace_back(packet, channel);
}

int Outbox::release(ENetPeer* peer) {
    int sent = 0;
    for (auto& [p, ch] : items_) {
        if (peer && enet_peer_send(peer, ch, p) == 0) ++sent;
        // The library keeps its own reference for each peer that queued it.
        if (--p->referenceCount == 0) enet_packet_destroy(p);
    }
    items_.clear();
    return sent;
}

void Outbox::drop() { release(nullptr); }

void flush_peer(ENetPeer* peer) {
    // The library's flush sends for each peer of the host's table in turn; a table of this
    // one peer sends only its queue. Outgoing datagrams name the peer by its own fields, never
    // by its place in the table.
    ENetHost* h = peer->host;
    ENetPeer* peers = h->peers;
    std::size_t count = h->peerCount;
    h->peers = peer;
    h->peerCount = 1;
    enet_host_flush(h);
    h->peers = peers;
    h->peerCount = count;
}

TickSchedule::TickSchedule(double hz, double grid) : period_(1.0 / std::max(1.0, hz)) {
    // A grid coarser than a tenth of the period would bunch the rooms' work.
    if (grid > 0 && grid <= period_ / 10) grid_ = grid;
}

void TickSchedule::add(std::uint64_t room, double now) {
    remove(room);
    // The golden-ratio sequence keeps any number of phases nearly even over the period.
    double phase = std::fmod(double(added_++) * 0.6180339887498949, 1.0) * period_;
    if (grid_ > 0) phase = std::floor(phase / grid_) * grid_;
    double base = std::floor(now / period_) * period_;
    double t = base + phase;
    if (t < now) t += period_;
    next_[room] = t;
    queue_.emplace(t, room);
}

void TickSchedule::remove(std::uint64_t room) {
    auto it = next_.find(room);
    if (it == next_.end()) return;
    queue_.erase({it->second, room});
    next_.erase(it);
}

double TickSchedule::next_tick(std::uint64_t room) const {
    auto it = next_.find(room);
    return it == next_.end() ? 0 : it->second;
}

void TickSchedule::take_due(double now, std::vector<std::uint64_t>* out) {
    out->clear();
    while (!queue_.empty() && queue_.begin()->first <= now) {
        auto [t, room] = *queue_.begin();
        queue_.erase(queue_.begin());
        out->push_back(room);
        double next = t + period_;
        if (next <= now) next += std::ceil((now - next) / period_) * period_;
        if (next <= now) next += period_;
        next_[room] = next;
        queue_.emplace(next, room);
    }
}

double TickSchedule::wait(double now) const {
    if (queue_.empty()) return 1e9;
    return std::max(0.0, queue_.begin()->first - now);
}

}  // namespace aranea::rooms
