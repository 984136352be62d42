// Datagram batching beneath the transport library. On a socket the shard adopts, the library's
// sends wait in a queue that leaves in one sendmmsg per pass, and its receives are served from
// one recvmmsg; a datagram costs the kernel far less that way than one call each. Sockets
// nobody adopted (the game's own client, say) behave exactly as the library alone would.
//
// One thread owns an adopted socket: the one that services its host and calls these.
#pragma once
#include <cstddef>
#include <cstdint>

namespace aranea::rooms::datagram_batch {

struct Counters {
    std::uint64_t sent = 0, send_calls = 0, dropped = 0;   // dropped: the kernel's queue was full
    std::uint64_t received = 0, receive_calls = 0, oversized = 0;
    std::uint64_t acks_held = 0, acks_merged = 0;          // acknowledgement-only datagrams
    std::uint64_t filtered = 0;                            // received, refused by the filter
};

// Decides whether a received datagram reaches the library (host in network order, port in
// host order); a refused one is skipped as if it never came. It may rewrite the datagram in
// place, never longer than it came (*length is then its new length).
using Filter = bool (*)(void* context, std::uint32_t host, std::uint16_t port, std::uint8_t* data,
                        std::size_t* length);

// Batches this socket from now on. False: the descriptor is out of the table's range and
// the socket keeps one call per datagram.
bool adopt(int fd);
// Sends what is queued and goes back to one call per datagram (before the socket closes).
void release(int fd);
// Sends every queued datagram of the socket; the end of each pass calls it.
void flush(int fd);
// A new pass: the next receive asks the kernel again even if the last one found it empty.
void new_pass(int fd);
// True once a receive of this pass found the kernel's queue empty.
bool drained(int fd);
Counters counters(int fd);
// From now on a datagram carrying only acknowledgements waits up to `seconds` for the next
// datagram to the same peer and rides inside it; one that found none leaves alone at a flush
// after the wait. 0 sends them as the library does.
void hold_acks(int fd, double seconds);
// Only acknowledgements to peers allowed here wait (the peer as its header names it: the
// remote's peer number and session); with none allowed, every one waits.
void allow_hold(int fd, std::uint32_t host, std::uint16_t port, std::uint16_t peer, bool allowed);
// Every datagram received on this socket passes `filter` first; nullptr lets all through.
void set_filter(int fd, Filter filter, void* context);

// One socket for several library hosts (each numbers at most 4,095 peers in its protocol):
// `member` (a descriptor of its own, never read) sends through `owner`'s socket and receives
// what comes from the addresses given to it. A new address that opens a handshake goes to the
// member with the most free places; any other datagram from an unknown address is dropped.
// The owner is a member too: share(owner, owner, places) first.
bool share(int owner, int member, int places);
// The address's place is free again (its link closed or never finished).
void forget(int owner, std::uint32_t host, std::uint16_t port);
// Addresses given to members of the owner's group, all members.
std::size_t routed(int owner);

}  // namespace aranea::rooms::datagram_batch
