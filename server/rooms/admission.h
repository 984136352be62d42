// What reaches the transport library at all. Handshakes not yet finished are limited per
// source address and in all, and end after a deadline; a message announcing more than the
// shard takes is refused at its first fragment, before the library sets memory aside for it;
// only a finished link may start a message in pieces, and the memory incomplete messages may
// claim is bounded per link and in all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace aranea::rooms {

struct AdmissionLimits {
    int half_open_per_address = 8;          // handshakes at once from one address
    int half_open_total = 1024;             // handshakes at once, all addresses
    double handshake_s = 2;                 // a handshake not finished by then is dropped
    std::size_t max_message_bytes = 4096;   // announced size of one message
    std::size_t incomplete_bytes = 8 << 20; // announced bytes of all incomplete messages
    int incomplete_per_link = 16;           // messages in pieces at once from one link
    double incomplete_s = 5;                // an incomplete message's claim lapses after this
};

struct AdmissionCounters {
    std::uint64_t handshakes = 0, handshakes_refused = 0, handshakes_expired = 0;
    std::uint64_t oversized = 0, over_budget = 0, malformed = 0;
    std::uint64_t unlinked = 0;  // message pieces from an address with no finished handshake
};

class Admission {
public:
    explicit Admission(AdmissionLimits limits) : lim_(limits) {}
    const AdmissionLimits& limits() const { return lim_; }

    // Whether a datagram from ip:port (network order host, host order port) goes to the
    // library; what it refuses is counted and gets no answer. A reliable message announcing
    // more than the limit is not gathered: each of its fragments becomes a one-byte message
    // (kRefusedMark) in its place, so the link's ordered channel moves on and the shard can
    // give the sender its reason. The datagram only shrinks; *n is its new length.
    bool admit(std::uint32_t ip, std::uint16_t port, std::uint8_t* d, std::size_t* n, double now);
    static constexpr std::uint8_t kRefusedMark = 0xA5;
    // The handshake from ip:port finished: its place is free again, and it is a link.
    void connected(std::uint32_t ip, std::uint16_t port);
    // The link from ip:port ended (one call for each `connected`).
    void closed(std::uint32_t ip, std::uint16_t port);
    // Handshakes past the deadline, each once, for the shard to drop.
    void expire(double now, std::vector<std::pair<std::uint32_t, std::uint16_t>>* out);
    int half_open() const { return int(pending_.size()); }
    int half_open_from(std::uint32_t ip) const;
    bool half_open_at(std::uint32_t ip, std::uint16_t port) const;  // a handshake from ip:port is open
    std::size_t incomplete_bytes() const { return claimed_; }
    AdmissionCounters counters() const { return count_; }

private:
    struct Pending { double since; std::uint32_t ip; std::uint16_t port; std::uint32_t connect_id; };
    struct Claim { double since; std::size_t bytes; std::uint64_t from; };
    bool connect(std::uint32_t ip, std::uint16_t port, std::uint32_t connect_id, double now);
    bool fragment(std::uint64_t from, std::uint64_t key, std::size_t total, double now);
    void lapse(double now);

    AdmissionLimits lim_;
    AdmissionCounters count_;
    std::unordered_map<std::uint64_t, Pending> pending_;   // by address and connect id
    std::unordered_map<std::uint32_t, int> per_ip_;
    std::deque<std::pair<double, std::uint64_t>> pending_order_;
    std::unordered_map<std::uint64_t, Claim> claims_;      // by address, channel and first sequence
    std::deque<std::pair<double, std::uint64_t>> claim_order_;
    std::size_t claimed_ = 0;
    std::unordered_map<std::uint64_t, int> linked_;       // finished handshakes by address
    std::unordered_map<std::uint64_t, int> claims_from_;  // incomplete messages by address
};

}  // namespace aranea::rooms
