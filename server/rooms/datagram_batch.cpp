/*
 * Takes over ENet's send and receive calls so that an adopted socket moves many datagrams per
 * system call. Sends are copied into the socket's Batch and leave on a flush, when the batch is
 * full, or on release; receives are read ahead and handed out one at a time. A round starts with
 * new_pass(), lets the library receive and send, and ends with flush(). The table of batches is
 * atomic but a Batch has no lock, so a socket must be used by one thread at a time.
 */
#include "server/rooms/datagram_batch.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace aranea::rooms::datagram_batch {
namespace {

constexpr std::size_t kLargest = ENET_PROTOCOL_MAXIMUM_MTU;  // the library never sends more
constexpr int kOutSlots = 256;
// Whichever limit is met first forces a flush: datagrams averaging more than 1024 bytes run out of
// bytes before they use all 256 slots.
constexpr std::size_t kOutBytes = 256 * 1024;
constexpr int kInSlots = 64;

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
    // Set once the kernel has run dry; take() then makes no more receive calls until new_pass()
    // clears it.
    bool empty_this_pass = false;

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

    // Copies the pieces, because the library may reuse its buffers once the call returns. The
    // returned size means queued, not sent: errors met later in flush() appear only in the
    // counters.
    int queue(const ENetAddress* to, const ENetBuffer* buffers, std::size_t n) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < n; ++i) total += buffers[i].dataLength;
        // This limit also ensures that a datagram fits into an empty batch, so one flush is enough
        // to make room.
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
            // ENet keeps the host in network byte order but the port in host order, so only the
            // port is converted.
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

    int take(ENetAddress* from, ENetBuffer* buffers, std::size_t n) {
        for (;;) {
            if (in_next >= in_n) {
                in_n = in_next = 0;
                // Reached only when nothing is left in the batch, so datagrams already read are
                // handed out even with the flag set. After a fill of 10, ten calls can deliver and
                // the eleventh returns 0 without a system call.
                if (empty_this_pass || !fill()) return 0;
            }
            const mmsghdr& m = in_msg[std::size_t(in_next)];
            const std::uint8_t* data = in_bytes.data() + std::size_t(in_next) * kLargest;
            const sockaddr_in& src = in_from[std::size_t(in_next)];
            // Advanced before the checks, so a skipped datagram is not met again when the loop
            // continues.
            ++in_next;
            std::size_t len = m.msg_len, room = 0;
            for (std::size_t i = 0; i < n; ++i) room += buffers[i].dataLength;
            // A datagram longer than any the library sends is nobody's traffic: skipped, so it
            // cannot stall the socket the way an error return would.
            if ((m.msg_hdr.msg_flags & MSG_TRUNC) || len > room) { ++count.oversized; continue; }
            if (len == 0) continue;  // to the library 0 means "nothing more"
            std::size_t done = 0;
            // Fills the caller's buffers in order: 1500 bytes into two of 1000 become 1000 and
            // 500.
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

// Call it before closing the socket: the last flush needs the descriptor, and an entry left behind
// would catch a new socket given the same number. Datagrams read but not yet taken are lost.
void release(int fd) {
    Batch* b = find(fd);
    if (!b) return;
    b->flush();
    g_table[std::size_t(fd)].store(nullptr, std::memory_order_release);
    delete b;
}

void flush(int fd) {
    if (Batch* b = find(fd)) b->flush();
}

void new_pass(int fd) {
    if (Batch* b = find(fd)) b->empty_this_pass = false;
}

bool drained(int fd) {
    Batch* b = find(fd);
    // A short read sets the flag while datagrams still wait in the batch, so both tests are
    // needed: with 10 read and 4 taken this is false. An unadopted socket has nothing held here
    // and counts as drained.
    return !b || (b->empty_this_pass && b->in_next >= b->in_n);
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
    // Looked up on each call, so a socket switches to its batch with the first send after
    // adoption.
    if (Batch* b = find(s)) return b->queue(to, buffers, n);
    return plain_send(s, to, buffers, n);
}

extern "C" int enet_socket_receive(ENetSocket s, ENetAddress* from, ENetBuffer* buffers, std::size_t n) {
    using namespace aranea::rooms::datagram_batch;
    if (Batch* b = find(s)) return b->take(from, buffers, n);
    return plain_receive(s, from, buffers, n);
}
