// What reaches the transport library: handshakes limited per address and in all, with a
// deadline; messages announced too long refused at their first fragment, with the reason,
// while the link and everyone else play on.
#include <gtest/gtest.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

#include "platform/net/room_fixture.h"
#include "server/rooms/admission.h"
#include "server/rooms/raw_peer.h"

namespace aranea::test {
namespace {

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;
using net::Target;
using rooms::Admission;
using rooms::AdmissionLimits;

// A handshake's first datagram, as the library writes it.
std::vector<std::uint8_t> knock(std::uint32_t connect_id) {
    struct { ENetProtocolHeader header; ENetProtocolConnect connect; } __attribute__((packed)) d{};
    d.header.peerID = htons(std::uint16_t(int(ENET_PROTOCOL_MAXIMUM_PEER_ID) | int(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)));
    d.connect.header.command = std::uint8_t(int(ENET_PROTOCOL_COMMAND_CONNECT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    d.connect.header.channelID = 0xFF;
    d.connect.header.reliableSequenceNumber = htons(1);
    d.connect.mtu = htonl(1400);
    d.connect.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    d.connect.channelCount = htonl(rules::kChannels);
    d.connect.connectID = htonl(connect_id);
    std::vector<std::uint8_t> out(sizeof d);
    std::memcpy(out.data(), &d, sizeof d);
    return out;
}

// A reliable fragment of a message announcing `total` bytes, on a known peer.
std::vector<std::uint8_t> fragment(std::uint32_t total, std::uint16_t start, std::uint32_t number, std::uint16_t bytes) {
    struct { ENetProtocolHeader header; ENetProtocolSendFragment frag; } __attribute__((packed)) d{};
    d.header.peerID = htons(std::uint16_t(3 | int(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)));
    d.frag.header.command = std::uint8_t(int(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    d.frag.header.channelID = 0;
    d.frag.header.reliableSequenceNumber = htons(std::uint16_t(start + number));
    d.frag.startSequenceNumber = htons(start);
    d.frag.dataLength = htons(bytes);
    d.frag.fragmentCount = htonl((total + 1000) / 1000);
    d.frag.fragmentNumber = htonl(number);
    d.frag.totalLength = htonl(total);
    d.frag.fragmentOffset = htonl(number * 1000);
    std::vector<std::uint8_t> out(sizeof d + bytes, 0x41);
    std::memcpy(out.data(), &d, sizeof d);
    return out;
}

TEST(Admission, HandshakesAreLimitedPerAddressAndInAllAndEndAtTheirDeadline) {
    AdmissionLimits lim;
    lim.half_open_per_address = 3;
    lim.half_open_total = 5;
    lim.handshake_s = 2;
    Admission a(lim);
    auto admit = [&](std::uint32_t ip, std::uint16_t port, std::uint32_t id, double t) {
        auto d = knock(id);
        std::size_t n = d.size();
        return a.admit(ip, port, d.data(), &n, t);
    };
    struct Case { std::uint32_t ip; std::uint16_t port; std::uint32_t id; bool admitted; const char* why; };
    const Case cases[] = {
        {1, 100, 1, true, "first from address 1"},
        {1, 100, 1, true, "the same knock again is no new handshake"},
        {1, 101, 2, true, "another port of address 1"},
        {1, 102, 3, true, "third from address 1"},
        {1, 103, 4, false, "a fourth from address 1 is over its share"},
        {2, 100, 5, true, "address 2 has its own share"},
        {3, 100, 6, true, "the fifth in all"},
        {4, 100, 7, false, "a sixth in all is over the total"},
    };
    for (const Case& c : cases) EXPECT_EQ(admit(c.ip, c.port, c.id, 0.0), c.admitted) << c.why;
    EXPECT_EQ(a.half_open(), 5);
    EXPECT_EQ(a.counters().handshakes_refused, 2u);

    a.connected(1, 100);  // finished: its place is free
    EXPECT_EQ(a.half_open_from(1), 2);
    EXPECT_TRUE(admit(1, 104, 8, 0.5));

    std::vector<std::pair<std::uint32_t, std::uint16_t>> late;
    a.expire(1.9, &late);
    EXPECT_TRUE(late.empty());
    a.expire(2.0, &late);
    EXPECT_EQ(late.size(), 4u) << "the four knocks of time 0 still open";
    a.expire(2.6, &late);
    EXPECT_EQ(late.size(), 1u);
    EXPECT_EQ(a.half_open(), 0);
    EXPECT_TRUE(admit(1, 105, 9, 3.0)) << "room again after the deadline";
}

TEST(Admission, AMessageAnnouncedTooLongIsNeverGatheredAndIncompleteOnesHaveABudget) {
    AdmissionLimits lim;
    lim.max_message_bytes = 4096;
    lim.incomplete_bytes = 8000;
    lim.incomplete_s = 5;
    Admission a(lim);
    a.connected(7, 7000);  // a finished link: its messages may come in pieces
    auto pass = [&](std::vector<std::uint8_t> d, double t, std::vector<std::uint8_t>* out = nullptr) {
        std::size_t n = d.size();
        bool ok = a.admit(7, 7000, d.data(), &n, t);
        d.resize(n);
        if (out) *out = d;
        return ok;
    };
    std::vector<std::uint8_t> rewritten;
    ASSERT_TRUE(pass(fragment(8u << 20, 10, 0, 1000), 0, &rewritten)) << "kept in its place, as a mark";
    ASSERT_EQ(rewritten.size(), sizeof(ENetProtocolHeader) + sizeof(ENetProtocolSendReliable) + 1);
    const std::uint8_t* cmd = rewritten.data() + sizeof(ENetProtocolHeader);
    EXPECT_EQ(cmd[0] & ENET_PROTOCOL_COMMAND_MASK, ENET_PROTOCOL_COMMAND_SEND_RELIABLE);
    EXPECT_EQ((cmd[2] << 8 | cmd[3]), 10) << "the fragment's own sequence number, so it is acknowledged";
    EXPECT_EQ(rewritten.back(), Admission::kRefusedMark);
    EXPECT_EQ(a.incomplete_bytes(), 0u) << "nothing set aside for it";

    EXPECT_TRUE(pass(fragment(3000, 20, 0, 1000), 0));
    EXPECT_TRUE(pass(fragment(3000, 20, 1, 1000), 0)) << "later fragments of a message already counted";
    EXPECT_TRUE(pass(fragment(4000, 30, 0, 1000), 0));
    EXPECT_EQ(a.incomplete_bytes(), 7000u);
    EXPECT_FALSE(pass(fragment(2000, 40, 0, 1000), 1)) << "over the budget of all incomplete messages";
    EXPECT_TRUE(pass(fragment(2000, 40, 0, 1000), 6)) << "claims lapse and the sender's resend gets in";
    EXPECT_EQ(a.counters().oversized, 1u);
    EXPECT_EQ(a.counters().over_budget, 1u);
}

// Memory for a message in pieces is set aside for a finished link only, and for a few
// messages of each link.
TEST(Admission, OnlyALinkMaySetMemoryAsideForMessagesInPiecesAndEachForAFew) {
    AdmissionLimits lim;
    lim.incomplete_bytes = 1 << 20;
    lim.incomplete_per_link = 2;
    Admission a(lim);
    // Kept: the piece went on to the library; cut: the datagram went on without it.
    enum Outcome { Kept, Cut, Refused };
    auto send = [&](std::uint32_t ip, std::uint16_t start) {
        auto d = fragment(3000, start, 0, 1000);
        std::size_t n = d.size();
        if (!a.admit(ip, 7000, d.data(), &n, 0.0)) return Refused;
        return n == d.size() ? Kept : Cut;
    };
    struct Step { const char* what; std::function<void()> before; std::uint32_t ip; std::uint16_t start; Outcome out; std::size_t held; };
    const Step steps[] = {
        {"a stranger's piece", [] {}, 9, 10, Cut, 0},
        {"its next piece", [] {}, 9, 11, Cut, 0},
        {"a link's first message", [&] { a.connected(9, 7000); }, 9, 12, Kept, 3000},
        {"its second", [] {}, 9, 13, Kept, 6000},
        {"a third at once is over its share", [] {}, 9, 14, Refused, 6000},
        {"another link has its own share", [&] { a.connected(8, 7000); }, 8, 15, Kept, 9000},
        {"a link that ended is a stranger again", [&] { a.closed(8, 7000); }, 8, 16, Cut, 9000},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.before();
        EXPECT_EQ(send(st.ip, st.start), st.out);
        EXPECT_EQ(a.incomplete_bytes(), st.held);
    }
    EXPECT_EQ(a.counters().unlinked, 3u);
    EXPECT_EQ(a.counters().over_budget, 1u);
}

// Pieces of messages from a socket with no handshake, as many as would fill the shard's whole
// budget, leave a player's message in pieces to arrive at once.
TEST(Admission, PiecesFromAStrangerLeaveAPlayersLongMessageToArrive) {
    rooms::ServiceOptions o = Shard::defaults();
    o.max_incomplete_bytes = 16000;
    Shard shard(o);
    RawPeer a(shard.address()), b(shard.address());
    ASSERT_TRUE(a.enter("Ana007", "Zone1_1000"));
    ASSERT_TRUE(b.enter("Bob002", "Zone1_1000"));
    const std::string address = shard.address();
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(std::uint16_t(std::stoi(address.substr(address.rfind(':') + 1))));
    for (std::uint16_t i = 0; i < 200; ++i) {
        auto d = fragment(3000, std::uint16_t(100 + i * 4), 0, 1000);
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ::close(fd);
    std::vector<std::uint8_t> longer = RawPeer::call(1, "RPC_x", std::uint8_t(Target::All));
    longer.resize(3000, 0);  // over one datagram, under the shard's limit
    a.send(longer);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);  // the claims' lapse is 5 s
    while (b.of(w::Body::Call).empty() && std::chrono::steady_clock::now() < until) { a.pump(5); b.pump(5); }
    EXPECT_EQ(b.of(w::Body::Call).size(), 1u) << "the player's message waited for the stranger's claims to lapse";
}

TEST(Admission, AHandshakeFloodFromOneSocketLeavesOtherAddressesToJoin) {
    Shard shard;
    std::string address = shard.address();
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = enet_uint16(std::stoi(address.substr(address.rfind(':') + 1)));
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = to.host;
    sin.sin_port = htons(to.port);
    // More knocks than the shard has slots, from one socket, never answered.
    for (std::uint32_t i = 0; i < 10000; ++i) {
        auto d = knock(0x5eed0000u + i);
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
        if (i % 256 == 255) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RawPeer a(address, "127.0.0.2"), b(address, "127.0.0.3"), c(address, "127.0.0.4");
    EXPECT_TRUE(a.enter("Ana007", "Zone1_1000"));
    EXPECT_TRUE(b.enter("Bob002", "Zone1_1000"));
    EXPECT_TRUE(c.enter("Cid003", "Zone1_1000"));
    ::close(fd);
    // The flood's few admitted handshakes end at their deadline.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    rooms::ServiceStats s;
    do {
        a.pump(50);
        s = shard.service().stats();
    } while ((s.half_open > 0 || s.connections != 3) && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(s.half_open, 0);
    EXPECT_EQ(s.connections, 3) << "nothing of the flood holds a slot";
    EXPECT_GE(s.datagrams_refused, 9000) << "the flood was turned away at the door";
}

// A shard of several transport hosts on one socket sends each newcomer to one of them; stray
// datagrams from strangers, with no handshake in them, must not use up those places.
TEST(Admission, StrayDatagramsFromThousandsOfAddressesTakeNoPlace) {
    rooms::ServiceOptions o = Shard::defaults();
    o.max_connections = 4200;  // two hosts sharing the socket
    Shard shard(o);
    std::string address = shard.address();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(std::uint16_t(std::stoi(address.substr(address.rfind(':') + 1))));
    const std::uint8_t stray[2] = {0x0F, 0xFF};  // names no peer, carries nothing
    for (int i = 0; i < 6000; ++i) {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000100u + std::uint32_t(i % 200) + 10);  // 127.0.1.x
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        ::sendto(fd, stray, sizeof stray, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
        if (i % 256 == 255) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RawPeer a(address, "127.0.0.2"), b(address, "127.0.0.3");
    EXPECT_TRUE(a.enter("Ana007", "Zone1_1000")) << "a player still finds a place";
    EXPECT_TRUE(b.enter("Bob002", "Zone1_1000"));
}

TEST(Admission, AnOversizedMessageGetsItsReasonAndTheLinkPlaysOn) {
    Shard shard;
    RawPeer a(shard.address()), b(shard.address());
    ASSERT_TRUE(a.enter("Ana007", "Zone1_1000"));
    ASSERT_TRUE(b.enter("Bob002", "Zone1_1000"));
    std::vector<std::uint8_t> huge = RawPeer::call(1, "RPC_x", std::uint8_t(Target::All));
    huge.resize(2u << 20, 0);
    a.send(huge);
    a.send(RawPeer::call(1, "RPC_serie", std::uint8_t(Target::All), 0, 42));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (b.of(w::Body::Call).empty() && std::chrono::steady_clock::now() < until) { a.pump(5); b.pump(5); }
    ASSERT_EQ(b.of(w::Body::Call).size(), 1u) << "the call after the refused message still arrives";
    EXPECT_EQ(b.of(w::Body::Call)[0]->body_as_Call()->args()->Get(0)->i(), 42);
    ASSERT_TRUE(a.wait_for(w::Body::Refusal));
    bool told = false;
    for (auto& r : a.refusals()) told = told || r.find("longer than") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_FALSE(a.closed());
}

}  // namespace
}  // namespace aranea::test
