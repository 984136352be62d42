#include "server/rooms/datagram_batch.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace aranea::rooms::datagram_batch {
namespace {

constexpr std::size_t kLargest = ENET_PROTOCOL_MAXIMUM_MTU;  // the library never sends more
constexpr int kOutSlots = 256;
constexpr std::size_t kOutBytes = 256 * 1024;
constexpr int kInSlots = 64;
// A merged datagram stays within what any path carries, as the library's own do.
constexpr std::size_t kMergedLargest = 1400;
constexpr std::size_t kAckSize = sizeof(ENetProtocolAcknowledge);
constexpr std::size_t kMostHeldAcks = 16;

double clock_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The header's length, or 0 for a datagram this layer leaves alone (compressed, checksummed
// or too short to be the library's).
std::size_t header_length(const std::uint8_t* d, std::size_t n) {
    if (n < 2) return 0;
    std::uint16_t id = std::uint16_t(d[0] << 8 | d[1]);
    if (id & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;
    std::size_t h = (id & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
    return n >= h ? h : 0;
}

// True when everything after the header is acknowledgements.
bool only_acks(const std::uint8_t* d, std::size_t n, std::size_t h) {
    if (n == h || (n - h) % kAckSize != 0) return false;
    for (std::size_t at = h; at < n; at += kAckSize)
        if ((d[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) return false;
    return true;
}

struct Batch {
    int fd = -1;
    Counters count;
    // queued sends, packed one after another in `out_bytes`
    std::vector<std::uint8_t> out_bytes = std::vector<std::uint8_t>(kOutBytes);
    std::size_t out_used = 0;
    int out_n = 0;
    std::array<std::size_t, kOutSlots> out_at{}, out_len{};
    std::array<sockaddr_in, kOutSlots> out_to{};
    std::array<bool, kOutSlots> out_named{};
    std::array<iovec, kOutSlots> out_iov{};
    std::array<mmsghdr, kOutSlots> out_msg{};
    // received, not yet handed to the library
    std::vector<std::uint8_t> in_bytes = std::vector<std::uint8_t>(kInSlots * kLargest);
    std::array<sockaddr_in, kInSlots> in_from{};
    std::array<iovec, kInSlots> in_iov{};
    std::array<mmsghdr, kInSlots> in_msg{};
    int in_n = 0, in_next = 0;
    bool empty_this_pass = false;
    // acknowledgements waiting for a ride, by destination and the peer named in the header
    double ack_hold = 0;
    struct Held { ENetAddress to{}; std::uint8_t header[sizeof(ENetProtocolHeader)]{}; std::size_t header_n = 0;
                  std::vector<std::uint8_t> acks; double since = 0; };
    std::unordered_map<std::uint64_t, Held> held;
    std::unordered_map<std::uint64_t, int> holdable;  // empty: all
    bool restricted = false;
    std::deque<std::pair<std::uint64_t, double>> held_order;
    std::array<std::uint8_t, kLargest> scratch{};
    Filter filter = nullptr;
    void* filter_context = nullptr;
    // sharing one socket: the owner reads it and hands each datagram to its member's inbox
    struct Member { Batch* batch; int places; int used = 0; };
    // Sized to the datagram: a pass's backlog of stream records is thousands of ~150-byte
    // datagrams, and a slot of the library's largest size each held 4 KB apiece.
    struct Inbound { sockaddr_in from; std::uint16_t len; std::vector<std::uint8_t> bytes; };
    Batch* owner = nullptr;                  // set on every member, the owner included
    std::vector<Member> members;             // on the owner
    std::unordered_map<std::uint64_t, int> route;  // on the owner: address -> member
    std::deque<std::unique_ptr<Inbound>> inbox, spare;
    static constexpr std::size_t kMostInbound = 8192;
    static constexpr std::size_t kSpareBytes = 512;

    void flush() {
        for (int i = 0; i < out_n; ++i) {
            out_iov[i] = iovec{out_bytes.data() + out_at[i], out_len[i]};
            out_msg[i] = mmsghdr{};
            out_msg[i].msg_hdr.msg_iov = &out_iov[i];
            out_msg[i].msg_hdr.msg_iovlen = 1;
            // A datagram without an address goes to the peer the socket is connected to.
            if (out_named[i]) {
                out_msg[i].msg_hdr.msg_name = &out_to[i];
                out_msg[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            }
        }
        // sendmmsg may accept only part of the list, so off marks the first datagram not yet dealt
        // with: with 10 queued and a return of 6, the next call starts at index 6.
        int off = 0;
        while (off < out_n) {
            int r = ::sendmmsg(fd, out_msg.data() + off, unsigned(out_n - off), MSG_NOSIGNAL);
            ++count.send_calls;
            if (r > 0) {
                off += r;
                count.sent += std::uint64_t(r);
            } else if (r < 0 && errno == EINTR) {
                continue;
            } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) {
                // As with a single send: lost on the way, the library resends what was reliable.
                count.dropped += std::uint64_t(out_n - off);
                break;
            } else {
                // sendmmsg reports an error only when the first message of the call fails, so the
                // error belongs to the datagram at off. A failure further along first shows as a
                // short count.
                ++count.dropped;  // this one destination refused; the rest still go
                ++off;
            }
        }
        out_n = 0;
        out_used = 0;
    }

    static std::uint64_t key_of(const ENetAddress& to, const std::uint8_t* d) {
        std::uint16_t id = std::uint16_t((d[0] << 8 | d[1]) & ~(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
        return std::uint64_t(to.host) << 32 | std::uint64_t(to.port) << 16 | id;
    }
    void send_held(Held& h) {
        std::size_t n = h.header_n + h.acks.size();
        std::memcpy(scratch.data(), h.header, h.header_n);
        std::memcpy(scratch.data() + h.header_n, h.acks.data(), h.acks.size());
        ENetBuffer b{scratch.data(), n};
        put(&h.to, &b, 1);
    }
    // Acknowledgements waited their time with nothing to ride: they leave alone.
    void release_due(double now) {
        while (!held_order.empty() && held_order.front().second + ack_hold <= now) {
            auto [k, since] = held_order.front();
            held_order.pop_front();
            auto it = held.find(k);
            if (it == held.end() || it->second.since != since) continue;
            send_held(it->second);
            held.erase(it);
        }
    }

    int queue(const ENetAddress* to, const ENetBuffer* buffers, std::size_t n) {
        if (ack_hold <= 0 || !to) return put(to, buffers, n);
        std::size_t total = 0;
        for (std::size_t i = 0; i < n; ++i) total += buffers[i].dataLength;
        if (total > kLargest) return -1;
        std::uint8_t* d = scratch.data();
        for (std::size_t i = 0, at = 0; i < n; at += buffers[i].dataLength, ++i)
            std::memcpy(d + at, buffers[i].data, buffers[i].dataLength);
        std::size_t h = header_length(d, total);
        if (h == 0) return put(to, buffers, n);
        std::uint64_t k = key_of(*to, d);
        auto it = held.find(k);
        if (only_acks(d, total, h) && (!restricted || holdable.count(k))) {
            if (it == held.end()) {
                it = held.emplace(k, Held{}).first;
                it->second.to = *to;
                it->second.since = clock_s();
                held_order.emplace_back(k, it->second.since);
            }
            Held& hd = it->second;
            // The plain header: held acknowledgements name no send time of their own.
            hd.header_n = 2;
            std::memcpy(hd.header, d, 2);
            hd.header[0] &= std::uint8_t(~(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME >> 8));
            hd.acks.insert(hd.acks.end(), d + h, d + total);
            ++count.acks_held;
            if (hd.acks.size() >= kMostHeldAcks * kAckSize) {
                send_held(hd);
                held.erase(it);
            }
            return int(total);
        }
        if (it == held.end()) return put(to, buffers, n);
        Held& hd = it->second;
        if (total + hd.acks.size() > kMergedLargest) {
            send_held(hd);
            held.erase(it);
            return put(to, buffers, n);
        }
        // The acknowledgements go right after the header, where the library puts its own.
        std::array<std::uint8_t, kLargest> merged;
        std::memcpy(merged.data(), d, h);
        std::memcpy(merged.data() + h, hd.acks.data(), hd.acks.size());
        std::memcpy(merged.data() + h + hd.acks.size(), d + h, total - h);
        count.acks_merged += hd.acks.size() / kAckSize;
        ENetBuffer b{merged.data(), total + hd.acks.size()};
        held.erase(it);
        put(to, &b, 1);
        return int(total);
    }

    int put(const ENetAddress* to, const ENetBuffer* buffers, std::size_t n) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < n; ++i) total += buffers[i].dataLength;
        if (total > kLargest) return -1;
        if (out_n == kOutSlots || out_used + total > kOutBytes) flush();
        std::uint8_t* at = out_bytes.data() + out_used;
        for (std::size_t i = 0; i < n; ++i) {
            std::memcpy(at, buffers[i].data, buffers[i].dataLength);
            at += buffers[i].dataLength;
        }
        out_at[out_n] = out_used;
        out_len[out_n] = total;
        out_named[out_n] = to != nullptr;
        if (to) {
            out_to[out_n] = sockaddr_in{};
            out_to[out_n].sin_family = AF_INET;
            out_to[out_n].sin_port = htons(to->port);
            out_to[out_n].sin_addr.s_addr = to->host;
        }
        ++out_n;
        out_used += total;
        return int(total);
    }

    // Overwrites all slots, so it may run only when the previous batch is used up. The headers are
    // rebuilt each time because the kernel writes address lengths and flags into them.
    bool fill() {
        for (int i = 0; i < kInSlots; ++i) {
            in_iov[i] = iovec{in_bytes.data() + std::size_t(i) * kLargest, kLargest};
            in_msg[i] = mmsghdr{};
            in_msg[i].msg_hdr.msg_iov = &in_iov[i];
            in_msg[i].msg_hdr.msg_iovlen = 1;
            in_msg[i].msg_hdr.msg_name = &in_from[i];
            in_msg[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        }
        int r = ::recvmmsg(fd, in_msg.data(), kInSlots, MSG_DONTWAIT, nullptr);
        ++count.receive_calls;
        if (r <= 0) {
            // Other errors, such as an interrupted call, leave the flag clear, so drained() stays
            // false and a later take() asks again.
            if (r == 0 || errno == EAGAIN || errno == EWOULDBLOCK) empty_this_pass = true;
            return false;
        }
        // A short batch means the kernel had no more just now; asking again this pass would
        // only cost a call that finds nothing.
        if (r < kInSlots) empty_this_pass = true;
        in_n = r;
        in_next = 0;
        return true;
    }

    static std::uint64_t address_key(std::uint32_t host, std::uint16_t port) { return std::uint64_t(host) << 16 | port; }

    // On the owner: everything the last fill brought goes to its member's inbox.
    void distribute() {
        for (; in_next < in_n; ++in_next) {
            const mmsghdr& m = in_msg[std::size_t(in_next)];
            std::uint8_t* data = in_bytes.data() + std::size_t(in_next) * kLargest;
            const sockaddr_in& src = in_from[std::size_t(in_next)];
            std::size_t len = m.msg_len;
            if ((m.msg_hdr.msg_flags & MSG_TRUNC) || len == 0 || len > kLargest) { ++count.oversized; continue; }
            if (filter && !filter(filter_context, src.sin_addr.s_addr, ntohs(src.sin_port), data, &len)) {
                ++count.filtered;
                continue;
            }
            std::uint64_t k = address_key(src.sin_addr.s_addr, ntohs(src.sin_port));
            auto it = route.find(k);
            int to = -1;
            if (it != route.end()) {
                to = it->second;
            } else {
                // Only a handshake's first datagram names no peer and opens with a connect;
                // anything else from a stranger has nobody to go to, and takes no place.
                const int header = len >= 2 ? (data[0] << 8 | data[1]) : 0;
                const std::size_t first = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
                bool opens = len >= first + sizeof(ENetProtocolConnect) &&
                             (header & 0x0FFF) == ENET_PROTOCOL_MAXIMUM_PEER_ID &&
                             (data[first] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
                int best = -1;
                for (std::size_t i = 0; opens && i < members.size(); ++i)
                    if (members[i].used < members[i].places &&
                        (best < 0 || members[i].places - members[i].used > members[std::size_t(best)].places - members[std::size_t(best)].used))
                        best = int(i);
                if (best < 0) { ++count.filtered; continue; }
                route.emplace(k, best);
                ++members[std::size_t(best)].used;
                to = best;
            }
            Batch* b = members[std::size_t(to)].batch;
            if (b->inbox.size() >= kMostInbound) { ++count.dropped; continue; }
            std::unique_ptr<Inbound> in;
            if (!b->spare.empty()) { in = std::move(b->spare.back()); b->spare.pop_back(); }
            else in = std::make_unique<Inbound>();
            in->from = src;
            in->len = std::uint16_t(len);
            in->bytes.assign(data, data + len);
            b->inbox.push_back(std::move(in));
            ++count.received;
        }
        in_n = in_next = 0;
    }

    // A member's receive: its inbox first, then what the shared socket has.
    int take_shared(ENetAddress* from, ENetBuffer* buffers, std::size_t n) {
        for (;;) {
            if (!inbox.empty()) {
                std::unique_ptr<Inbound> in = std::move(inbox.front());
                inbox.pop_front();
                std::size_t room = 0;
                for (std::size_t i = 0; i < n; ++i) room += buffers[i].dataLength;
                int len = in->len;
                if (std::size_t(len) <= room) {
                    std::size_t done = 0;
                    for (std::size_t i = 0; i < n && done < in->len; ++i) {
                        std::size_t k = std::min(in->len - done, buffers[i].dataLength);
                        std::memcpy(buffers[i].data, in->bytes.data() + done, k);
                        done += k;
                    }
                    if (from) {
                        from->host = in->from.sin_addr.s_addr;
                        from->port = ntohs(in->from.sin_port);
                    }
                }
                // A spare that once held a large datagram keeps its size; only small ones are kept.
                if (spare.size() < 64 && in->bytes.capacity() <= kSpareBytes) spare.push_back(std::move(in));
                if (std::size_t(len) > room) continue;
                return len;
            }
            if (owner->empty_this_pass || !owner->fill()) return 0;
            owner->distribute();
        }
    }

    int take(ENetAddress* from, ENetBuffer* buffers, std::size_t n) {
        if (owner) return take_shared(from, buffers, n);
        for (;;) {
            if (in_next >= in_n) {
                in_n = in_next = 0;
                if (empty_this_pass || !fill()) return 0;
            }
            const mmsghdr& m = in_msg[std::size_t(in_next)];
            std::uint8_t* data = in_bytes.data() + std::size_t(in_next) * kLargest;
            const sockaddr_in& src = in_from[std::size_t(in_next)];
            ++in_next;
            std::size_t len = m.msg_len, room = 0;
            for (std::size_t i = 0; i < n; ++i) room += buffers[i].dataLength;
            // A datagram longer than any the library sends is nobody's traffic: skipped, so it
            // cannot stall the socket the way an error return would.
            if ((m.msg_hdr.msg_flags & MSG_TRUNC) || len > room) { ++count.oversized; continue; }
            if (len == 0) continue;  // to the library 0 means "nothing more"
            if (filter && !filter(filter_context, src.sin_addr.s_addr, ntohs(src.sin_port), data, &len)) {
                ++count.filtered;
                continue;
            }
            std::size_t done = 0;
            for (std::size_t i = 0; i < n && done < len; ++i) {
                std::size_t k = std::min(len - done, buffers[i].dataLength);
                std::memcpy(buffers[i].data, data + done, k);
                done += k;
            }
            if (from) {
                from->host = src.sin_addr.s_addr;
                from->port = ntohs(src.sin_port);
            }
            ++count.received;
            return int(len);
        }
    }
};

constexpr int kTable = 4096;
// Indexed by descriptor, so a lookup is a single load. Descriptors of 4096 and above cannot be
// adopted and keep to the plain path.
std::array<std::atomic<Batch*>, kTable> g_table{};

Batch* find(int fd) {
    if (fd < 0 || fd >= kTable) return nullptr;
    return g_table[std::size_t(fd)].load(std::memory_order_acquire);
}

// The library's own behaviour, for every socket nobody adopted.
int plain_send(int fd, const ENetAddress* to, const ENetBuffer* buffers, std::size_t n) {
    msghdr h{};
    sockaddr_in sin{};
    if (to) {
        sin.sin_family = AF_INET;
        sin.sin_port = htons(to->port);
        sin.sin_addr.s_addr = to->host;
        h.msg_name = &sin;
        h.msg_namelen = sizeof sin;
    }
    h.msg_iov = reinterpret_cast<iovec*>(const_cast<ENetBuffer*>(buffers));
    h.msg_iovlen = n;
    ssize_t r = ::sendmsg(fd, &h, MSG_NOSIGNAL);
    // A full socket buffer counts as nothing sent rather than as an error.
    if (r < 0) return errno == EWOULDBLOCK || errno == EAGAIN ? 0 : -1;
    return int(r);
}

int plain_receive(int fd, ENetAddress* from, ENetBuffer* buffers, std::size_t n) {
    msghdr h{};
    sockaddr_in sin{};
    if (from) {
        h.msg_name = &sin;
        h.msg_namelen = sizeof sin;
    }
    h.msg_iov = reinterpret_cast<iovec*>(buffers);
    h.msg_iovlen = n;
    ssize_t r = ::recvmsg(fd, &h, MSG_NOSIGNAL);
    if (r < 0) return errno == EWOULDBLOCK || errno == EAGAIN ? 0 : -1;
    // A cut-off datagram is reported as an error here, while take() skips and counts it.
    if (h.msg_flags & MSG_TRUNC) return -1;
    if (from) {
        from->host = sin.sin_addr.s_addr;
        from->port = ntohs(sin.sin_port);
    }
    return int(r);
}

// The plain path passes ENetBuffer arrays to the kernel as iovecs, so a system where the sizes
// differ must not build.
static_assert(sizeof(ENetBuffer) == sizeof(iovec), "the library's buffers are iovecs on this system");

}  // namespace

// Adopting a socket again keeps its batch, with queue and counters. On false the socket still
// works, through the plain path.
bool adopt(int fd) {
    if (fd < 0 || fd >= kTable) return false;
    if (find(fd)) return true;
    auto b = std::make_unique<Batch>();
    b->fd = fd;
    // The release store pairs with the acquire load in find(), so a thread that sees the pointer
    // also sees a finished Batch.
    g_table[std::size_t(fd)].store(b.release(), std::memory_order_release);
    return true;
}

void release(int fd) {
    Batch* b = find(fd);
    if (!b) return;
    if (b->owner == b) {
        for (auto& m : b->members) if (m.batch != b) m.batch->owner = nullptr;
    } else if (Batch* o = b->owner) {
        int gone = -1;
        for (std::size_t i = 0; i < o->members.size(); ++i) if (o->members[i].batch == b) gone = int(i);
        if (gone >= 0) {
            o->members.erase(o->members.begin() + gone);
            for (auto it = o->route.begin(); it != o->route.end();) {
                if (it->second == gone) { it = o->route.erase(it); continue; }
                if (it->second > gone) --it->second;
                ++it;
            }
        }
        b->owner = nullptr;
    }
    hold_acks(fd, 0);
    b->flush();
    g_table[std::size_t(fd)].store(nullptr, std::memory_order_release);
    delete b;
}

void flush(int fd) {
    Batch* b = find(fd);
    if (!b) return;
    if (b->owner) b = b->owner;
    if (!b->held.empty()) b->release_due(clock_s());
    b->flush();
}

void allow_hold(int fd, std::uint32_t host, std::uint16_t port, std::uint16_t peer, bool allowed) {
    Batch* b = find(fd);
    if (!b) return;
    if (b->owner) b = b->owner;
    b->restricted = true;
    std::uint64_t k = std::uint64_t(host) << 32 | std::uint64_t(port) << 16 | peer;
    if (allowed) ++b->holdable[k];
    else if (auto it = b->holdable.find(k); it != b->holdable.end() && --it->second <= 0) b->holdable.erase(it);
}

void set_filter(int fd, Filter filter, void* context) {
    if (Batch* b = find(fd)) {
        b->filter = filter;
        b->filter_context = context;
    }
}

void hold_acks(int fd, double seconds) {
    if (Batch* b = find(fd)) {
        b->ack_hold = seconds;
        if (seconds <= 0) {
            for (auto& [k, h] : b->held) b->send_held(h);
            b->held.clear();
            b->held_order.clear();
        }
    }
}

void new_pass(int fd) {
    if (Batch* b = find(fd)) {
        b->empty_this_pass = false;
        if (b->owner) b->owner->empty_this_pass = false;
    }
}

bool drained(int fd) {
    Batch* b = find(fd);
    if (b && b->owner) return b->inbox.empty() && b->owner->empty_this_pass && b->owner->in_next >= b->owner->in_n;
    return !b || (b->empty_this_pass && b->in_next >= b->in_n);
}

bool share(int owner_fd, int member_fd, int places) {
    Batch* o = find(owner_fd);
    if (!o || (o->owner && o->owner != o)) return false;
    if (!adopt(member_fd)) return false;
    Batch* m = find(member_fd);
    o->owner = o;
    m->owner = o;
    o->members.push_back(Batch::Member{m, places});
    return true;
}

void forget(int owner_fd, std::uint32_t host, std::uint16_t port) {
    Batch* o = find(owner_fd);
    if (!o || o->owner != o) return;
    auto it = o->route.find(Batch::address_key(host, port));
    if (it == o->route.end()) return;
    --o->members[std::size_t(it->second)].used;
    o->route.erase(it);
}

std::size_t routed(int owner_fd) {
    Batch* o = find(owner_fd);
    return o ? o->route.size() : 0;
}

Counters counters(int fd) {
    Batch* b = find(fd);
    return b ? b->count : Counters{};
}

}  // namespace aranea::rooms::datagram_batch

// The library reaches the network through these two; defined here they take its place in
// every program that links the shard, and hand each socket to its batch or to the plain path.
extern "C" int enet_socket_send(ENetSocket s, const ENetAddress* to, const ENetBuffer* buffers, std::size_t n) {
    using namespace aranea::rooms::datagram_batch;
    if (Batch* b = find(s)) return (b->owner ? b->owner : b)->queue(to, buffers, n);
    return plain_send(s, to, buffers, n);
}

extern "C" int enet_socket_receive(ENetSocket s, ENetAddress* from, ENetBuffer* buffers, std::size_t n) {
    using namespace aranea::rooms::datagram_batch;
    if (Batch* b = find(s)) return b->take(from, buffers, n);
    return plain_receive(s, from, buffers, n);
}
