#include "server/rooms/admission.h"

#include <enet/enet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstring>

namespace aranea::rooms {
namespace {

std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Bytes one command takes, its payload included; 0 when it cannot be read.
std::size_t command_size(const std::uint8_t* c, std::size_t left) {
    auto with_data = [&](std::size_t fixed, std::size_t length_at) -> std::size_t {
        if (left < fixed) return 0;
        std::size_t n = fixed + be16(c + length_at);
        return n <= left ? n : 0;
    };
    std::size_t n = 0;
    switch (c[0] & ENET_PROTOCOL_COMMAND_MASK) {
        case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: n = sizeof(ENetProtocolAcknowledge); break;
        case ENET_PROTOCOL_COMMAND_CONNECT: n = sizeof(ENetProtocolConnect); break;
        case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT: n = sizeof(ENetProtocolVerifyConnect); break;
        case ENET_PROTOCOL_COMMAND_DISCONNECT: n = sizeof(ENetProtocolDisconnect); break;
        case ENET_PROTOCOL_COMMAND_PING: n = sizeof(ENetProtocolPing); break;
        case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT: n = sizeof(ENetProtocolBandwidthLimit); break;
        case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE: n = sizeof(ENetProtocolThrottleConfigure); break;
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
            return with_data(sizeof(ENetProtocolSendReliable), offsetof(ENetProtocolSendReliable, dataLength));
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            return with_data(sizeof(ENetProtocolSendUnreliable), offsetof(ENetProtocolSendUnreliable, dataLength));
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
            return with_data(sizeof(ENetProtocolSendUnsequenced), offsetof(ENetProtocolSendUnsequenced, dataLength));
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
            return with_data(sizeof(ENetProtocolSendFragment), offsetof(ENetProtocolSendFragment, dataLength));
        default: return 0;
    }
    return n <= left ? n : 0;
}

std::uint64_t address_key(std::uint32_t ip, std::uint16_t port) { return std::uint64_t(ip) << 16 | port; }

}  // namespace

bool Admission::admit(std::uint32_t ip, std::uint16_t port, std::uint8_t* d, std::size_t* length, double now) {
    lapse(now);
    std::size_t n = *length;
    if (n < 2) return true;  // the library ignores it as well
    std::uint16_t id = be16(d);
    if (id & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return true;  // never used here: the library drops it
    std::size_t at = (id & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
    std::size_t out = at;  // commands are moved down over what was cut
    while (at < n) {
        std::size_t size = command_size(d + at, n - at);
        if (size == 0) {
            // The library stops reading at the first command it cannot read: so does this.
            ++count_.malformed;
            std::memmove(d + out, d + at, n - at);
            out += n - at;
            break;
        }
        std::uint8_t* c = d + at;
        bool keep = true, mark = false;
        switch (c[0] & ENET_PROTOCOL_COMMAND_MASK) {
            case ENET_PROTOCOL_COMMAND_CONNECT:
                if (!connect(ip, port, be32(c + offsetof(ENetProtocolConnect, connectID)), now)) return false;
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
                bool reliable = (c[0] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
                std::size_t total = be32(c + offsetof(ENetProtocolSendFragment, totalLength));
                std::uint16_t start = be16(c + offsetof(ENetProtocolSendFragment, startSequenceNumber));
                std::uint64_t key = address_key(ip, port) * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(c[1]) << 16 | start);
                const std::uint64_t from = address_key(ip, port);
                if (total > lim_.max_message_bytes) {
                    ++count_.oversized;
                    keep = false;
                    mark = reliable;  // an unreliable one is simply never heard
                } else if (!linked_.count(from)) {
                    // No link yet (a stranger, or the datagram that finishes the handshake): the
                    // piece is cut, nothing is set aside, and a reliable one comes again.
                    ++count_.unlinked;
                    keep = false;
                } else if (!fragment(from, key, total, now)) {
                    return false;  // over the budget: unanswered, the sender tries again later
                }
                break;
            }
            default: break;
        }
        if (mark) {
            // Same channel and sequence number, so it is acknowledged and ordered in its place.
            d[out] = std::uint8_t(int(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
            d[out + 1] = c[1];
            d[out + 2] = c[2];
            d[out + 3] = c[3];
            d[out + 4] = 0;
            d[out + 5] = 1;
            d[out + 6] = kRefusedMark;
            out += sizeof(ENetProtocolSendReliable) + 1;
        } else if (keep) {
            if (out != at) std::memmove(d + out, c, size);
            out += size;
        }
        at += size;
    }
    *length = out;
    return true;
}

bool Admission::connect(std::uint32_t ip, std::uint16_t port, std::uint32_t connect_id, double now) {
    std::uint64_t key = address_key(ip, port) * 0x9E3779B97F4A7C15ull ^ connect_id;
    if (pending_.count(key)) return true;  // the same knock again: the library answers it once
    int& from = per_ip_[ip];
    if (from >= lim_.half_open_per_address || int(pending_.size()) >= lim_.half_open_total) {
        if (from == 0) per_ip_.erase(ip);
        ++count_.handshakes_refused;
        return false;
    }
    ++from;
    ++count_.handshakes;
    pending_.emplace(key, Pending{now, ip, port, connect_id});
    pending_order_.emplace_back(now, key);
    return true;
}

void Admission::closed(std::uint32_t ip, std::uint16_t port) {
    auto it = linked_.find(address_key(ip, port));
    if (it != linked_.end() && --it->second <= 0) linked_.erase(it);
}

void Admission::connected(std::uint32_t ip, std::uint16_t port) {
    ++linked_[address_key(ip, port)];
    // Few handshakes are open at once, so a walk costs little.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.ip == ip && it->second.port == port) {
            if (--per_ip_[ip] <= 0) per_ip_.erase(ip);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

void Admission::expire(double now, std::vector<std::pair<std::uint32_t, std::uint16_t>>* out) {
    out->clear();
    while (!pending_order_.empty() && pending_order_.front().first + lim_.handshake_s <= now) {
        auto [since, key] = pending_order_.front();
        pending_order_.pop_front();
        auto it = pending_.find(key);
        if (it == pending_.end() || it->second.since != since) continue;
        out->emplace_back(it->second.ip, it->second.port);
        if (--per_ip_[it->second.ip] <= 0) per_ip_.erase(it->second.ip);
        pending_.erase(it);
        ++count_.handshakes_expired;
    }
}

bool Admission::half_open_at(std::uint32_t ip, std::uint16_t port) const {
    if (!half_open_from(ip)) return false;
    for (auto& [k, p] : pending_) if (p.ip == ip && p.port == port) return true;
    return false;
}

int Admission::half_open_from(std::uint32_t ip) const {
    auto it = per_ip_.find(ip);
    return it == per_ip_.end() ? 0 : it->second;
}

bool Admission::fragment(std::uint64_t from, std::uint64_t key, std::size_t total, double now) {
    if (total > lim_.max_message_bytes) {
        ++count_.oversized;
        return false;
    }
    if (claims_.count(key)) return true;
    auto held = claims_from_.find(from);
    if (claimed_ + total > lim_.incomplete_bytes || (held != claims_from_.end() && held->second >= lim_.incomplete_per_link)) {
        ++count_.over_budget;
        return false;
    }
    ++claims_from_[from];
    claims_.emplace(key, Claim{now, total, from});
    claim_order_.emplace_back(now, key);
    claimed_ += total;
    return true;
}

void Admission::lapse(double now) {
    while (!claim_order_.empty() && claim_order_.front().first + lim_.incomplete_s <= now) {
        auto key = claim_order_.front().second;
        claim_order_.pop_front();
        auto it = claims_.find(key);
        if (it == claims_.end()) continue;
        claimed_ -= it->second.bytes;
        auto held = claims_from_.find(it->second.from);
        if (held != claims_from_.end() && --held->second <= 0) claims_from_.erase(held);
        claims_.erase(it);
    }
}

}  // namespace aranea::rooms
