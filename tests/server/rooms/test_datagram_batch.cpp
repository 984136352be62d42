// The shard's batched datagrams: what the transport library sends and receives through an
// adopted socket arrives whole, in order and once, however the batches fall, and a socket
// nobody adopted behaves as it always did.
#include <gtest/gtest.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "server/rooms/datagram_batch.h"
#include "server/rooms/loopback_udp.h"

namespace aranea::test {
namespace {

namespace batch = rooms::datagram_batch;

// A non-blocking UDP socket on loopback with its address.
struct Udp {
    int fd = -1;
    ENetAddress at{};
    Udp() { fd = open_loopback_udp(&at); }
    ~Udp() {
        batch::release(fd);
        ::close(fd);
    }
    void raw_send(const Udp& to, const std::string& bytes) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = to.at.host;
        a.sin_port = htons(to.at.port);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
};

// The n-th datagram of a series: its number, then filler to a size that varies.
std::string numbered(int n) {
    std::string s = std::to_string(n) + ":";
    s.resize(s.size() + std::size_t((n * 37) % 1300), char('a' + n % 26));
    return s;
}

// The library hands two pieces for one datagram: a header and a body.
int library_send(const Udp& from, const Udp& to, const std::string& bytes) {
    std::size_t half = bytes.size() / 2;
    ENetBuffer parts[2] = {{const_cast<char*>(bytes.data()), half},
                           {const_cast<char*>(bytes.data() + half), bytes.size() - half}};
    return enet_socket_send(from.fd, &to.at, parts, 2);
}

// Reads as the library does, one datagram a call until a call says there is nothing.
std::vector<std::string> library_receive(const Udp& on, ENetAddress* from = nullptr) {
    std::vector<std::string> got;
    std::vector<char> buf(ENET_PROTOCOL_MAXIMUM_MTU);
    for (;;) {
        ENetBuffer b{buf.data(), buf.size()};
        ENetAddress a{};
        int n = enet_socket_receive(on.fd, &a, &b, 1);
        if (n <= 0) break;
        if (from) *from = a;
        got.emplace_back(buf.data(), std::size_t(n));
    }
    return got;
}

// Drains a plain socket, with a short wait for what loopback still carries.
std::vector<std::string> plain_drain(const Udp& on, std::size_t want) {
    std::vector<std::string> got;
    char buf[ENET_PROTOCOL_MAXIMUM_MTU];
    for (int idle = 0; idle < 200 && got.size() < want;) {
        ssize_t n = ::recv(on.fd, buf, sizeof buf, 0);
        if (n < 0) { ++idle; ::usleep(1000); continue; }
        got.emplace_back(buf, std::size_t(n));
    }
    return got;
}

TEST(DatagramBatch, QueuedSendsLeaveWholeInOrderOnlyWhenFlushed) {
    // Fewer than one batch, exactly one, and several (the queue fills and empties itself).
    for (int count : {1, 255, 256, 257, 1000}) {
        SCOPED_TRACE(count);
        Udp tx, rx;
        ASSERT_TRUE(batch::adopt(tx.fd));
        std::vector<std::string> sent;
        for (int i = 0; i < count; ++i) {
            sent.push_back(numbered(i));
            ASSERT_EQ(library_send(tx, rx, sent.back()), int(sent.back().size()));
        }
        if (count < 256) {
            char probe;
            EXPECT_LT(::recv(rx.fd, &probe, 1, MSG_PEEK), 0) << "a queued datagram left before the flush";
        }
        batch::flush(tx.fd);
        EXPECT_EQ(plain_drain(rx, sent.size()), sent);
        EXPECT_EQ(batch::counters(tx.fd).sent, std::uint64_t(count));
        EXPECT_EQ(batch::counters(tx.fd).dropped, 0u);
    }
}

TEST(DatagramBatch, ReleasingASocketSendsWhatWaits) {
    Udp tx, rx;
    ASSERT_TRUE(batch::adopt(tx.fd));
    library_send(tx, rx, "last words");
    batch::release(tx.fd);
    EXPECT_EQ(plain_drain(rx, 1), std::vector<std::string>{"last words"});
    // From then on each send leaves at once.
    library_send(tx, rx, "plain again");
    EXPECT_EQ(plain_drain(rx, 1), std::vector<std::string>{"plain again"});
}

TEST(DatagramBatch, ReceivesComeInOrderAcrossBatchesAndPasses) {
    Udp tx, rx;
    ASSERT_TRUE(batch::adopt(rx.fd));
    std::vector<std::string> sent;
    for (int i = 0; i < 150; ++i) {  // more than two kernel batches
        sent.push_back(numbered(i));
        tx.raw_send(rx, sent.back());
    }
    ::usleep(20000);
    batch::new_pass(rx.fd);
    ENetAddress from{};
    EXPECT_EQ(library_receive(rx, &from), sent);
    EXPECT_EQ(from.host, tx.at.host);
    EXPECT_EQ(from.port, tx.at.port);
    EXPECT_TRUE(batch::drained(rx.fd));
    // Found empty, the socket is not asked again in the same pass...
    tx.raw_send(rx, "next pass");
    ::usleep(20000);
    EXPECT_TRUE(library_receive(rx).empty());
    // ...but is in the next one.
    batch::new_pass(rx.fd);
    EXPECT_EQ(library_receive(rx), std::vector<std::string>{"next pass"});
}

TEST(DatagramBatch, DatagramsNoPeerSendsAreSkippedAndTheRestArrive) {
    Udp tx, rx;
    ASSERT_TRUE(batch::adopt(rx.fd));
    tx.raw_send(rx, "before");
    tx.raw_send(rx, std::string(ENET_PROTOCOL_MAXIMUM_MTU + 500, 'x'));  // longer than any the library sends
    tx.raw_send(rx, "");
    tx.raw_send(rx, "after");
    ::usleep(20000);
    batch::new_pass(rx.fd);
    EXPECT_EQ(library_receive(rx), (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(batch::counters(rx.fd).oversized, 1u);
}

TEST(DatagramBatch, ASocketNobodyAdoptedSendsAndReceivesAtOnce) {
    Udp tx, rx;
    ASSERT_EQ(library_send(tx, rx, "hello"), 5);
    ::usleep(20000);  // no flush: the datagram is already on its way
    ENetAddress from{};
    EXPECT_EQ(library_receive(rx, &from), std::vector<std::string>{"hello"});
    EXPECT_EQ(from.port, tx.at.port);
    EXPECT_EQ(library_receive(rx).size(), 0u);  // nothing more: the plain path says so at once
}

}  // namespace
}  // namespace aranea::test
