// Settings of one room shard: where it listens, the shared lobby, and the limits it enforces.
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace aranea::rooms {

struct ServiceOptions {
    std::string listen = "127.0.0.1:5055";  // HOST:PORT; port 0 picks a free one
    std::string lobby_url;                   // redis://HOST:PORT; empty: the shard is its own lobby
    std::string public_address;              // what clients are told to reach this shard by
    // Every service pass walks all connection slots, so a shard holds only what it may need.
    int max_connections = 10000;
    int max_rooms = 4000;
    int peer_timeout_ms = 30000;             // a phone's stall shorter than this keeps its player
    std::size_t max_message_bytes = 4096;
    double messages_per_second = 120;        // sustained, per connection
    double message_burst = 240;
    double bytes_per_second = 64 * 1024;
    double byte_burst = 128 * 1024;
    int max_buffered_calls = 2000;           // per room
    std::size_t max_buffered_bytes = 192 * 1024;  // per room: a match's history is far smaller
    double lobby_rejoin_s = 2;               // least time between two full room lists to one client
    int max_listed_rooms = 300;              // rooms in the list a lobby joiner gets; joinable ones first
    int max_lobby_report = 200;              // changed rooms in one lobby report; the rest follow
    int max_objects_per_player = 64;
    int strikes_to_disconnect = 25;          // refusals in a row (one forgiven each second)
    double stats_interval_s = 10;            // 0: only on request
    int registry_ttl_s = 6;                  // life of a room's entry in the shared lobby
    int peer_silence_ms = 3000;              // a room member heard from by nothing this long is gone for the room
    double seat_hold_s = 60;                 // how long a gone member's seat waits for his resume token
    double drain_s = 300;                    // after the first SIGTERM, longest wait for the rooms to empty
    std::string admin;                       // HOST:PORT of /health and /metrics; empty: none
    int pass_interval_us = 2000;             // relay passes wake on this grid; rooms tick on it too
    double tick_hz = 10;                     // relay ticks a second: a room's records leave together
    int half_open_per_address = 8;           // handshakes at once from one address
    int half_open_total = 1024;              // handshakes at once, all addresses
    int handshake_ms = 2000;                 // a handshake not finished by then is dropped
    std::size_t max_waiting_bytes = 64 * 1024;      // per connection: messages incomplete or not yet read
    std::size_t max_incomplete_bytes = 8 << 20;     // all connections: announced size of incomplete messages
    int max_incomplete_per_link = 16;        // per connection: messages in pieces at once
    int max_lobby_queue = 1000;              // room-name claims waiting for Redis at once
};

// One-line figures of a running shard.
struct ServiceStats {
    long rooms = 0;
    long players = 0;        // connections inside a room
    long connections = 0;
    double messages_per_s = 0;
    double bytes_in_per_s = 0;
    double bytes_out_per_s = 0;
    double datagrams_in_per_s = 0;   // what the kernel carries: the cost that grows with players
    double datagrams_out_per_s = 0;
    long datagrams_dropped = 0;      // sends the kernel's full queue refused, since start
    long refused = 0;        // requests refused since start
    long kicked = 0;         // connections closed for breaking limits
    unsigned long long datagrams_in = 0, datagrams_out = 0;  // since start
    long held_seats = 0;     // seats waiting for their player's return
    bool draining = false;
    std::map<std::string, long> refusals_by_reason;  // since start
    std::map<std::string, long> kicks_by_reason;
    long datagrams_refused = 0;  // received and never handed on: floods, strangers, oversized messages
    long half_open = 0;          // handshakes begun and not finished
    long lobby_waiting = 0;      // jobs waiting for Redis
    double lobby_lag_s = 0;      // how long the oldest has waited
};

}  // namespace aranea::rooms
